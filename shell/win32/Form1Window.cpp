#include "Form1Window.h"

#include "ScreenTwips.h"
#include "TextEncoding.h"
#include "WindowClasses.h"

#include "shell/FormDesign.h"


#include <string>
#include <vector>

namespace pirokel {
namespace {

// The paths of a drop, in the order the drop lists them.
std::vector<std::string> DroppedPaths(HDROP drop)
{
    std::vector<std::string> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
        paths.push_back(Utf8FromWide(path));
    }
    return paths;
}

}  // namespace

void Form1Window::Register(HINSTANCE instance)
{
    RegisterFormClass(instance, form1ClassName, FormProcedure<Form1Window>, COLOR_BTNFACE, nullptr);
}

Form1Window::Form1Window(FormEvents& events, HINSTANCE instance)
    : m_events(events)
    , m_idlePicture(IdlePicture())
    , m_busyPicture(BusyPicture())
{
    const RECT box = TwipsToPixels(design::picBox);
    m_window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, form1ClassName,
                               WideFromUtf8(design::applicationTitle).c_str(), WS_POPUP, 0, 0, box.right - box.left,
                               box.bottom - box.top, nullptr, nullptr, instance, this);
    SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_idlePicture.Icon()));
    SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_idlePicture.Icon()));
    DragAcceptFiles(m_window, TRUE);
}

Form1Window::~Form1Window()
{
    if (m_window != nullptr)
        DestroyWindow(m_window);
}

void Form1Window::ShowBusyPicture(bool shown)
{
    m_busyShown = shown;
    // Painted when pending events are next processed.
    InvalidateRect(m_window, nullptr, FALSE);
}

// Handlers that reach the form events return at once afterwards: the events
// may unload the form, and this object with it.
LRESULT Form1Window::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    FormEvents& events = m_events;
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;  // the picture covers the whole window
    case WM_LBUTTONDOWN: events.Form1MouseDown(MouseButton::Left); return 0;
    case WM_RBUTTONDOWN: events.Form1MouseDown(MouseButton::Right); return 0;
    case WM_MBUTTONDOWN: events.Form1MouseDown(MouseButton::Middle); return 0;
    case WM_DROPFILES: Dropped(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_CLOSE: events.QueryUnload(FormId::Form1); return 0;
    default: return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

void Form1Window::Paint()
{
    PAINTSTRUCT paint;
    HDC target = BeginPaint(m_window, &paint);
    (m_busyShown ? m_busyPicture : m_idlePicture).Paint(target, 0, 0);
    EndPaint(m_window, &paint);
}

void Form1Window::Dropped(HDROP drop)
{
    std::vector<std::string> paths = DroppedPaths(drop);
    DragFinish(drop);
    // A drop that lists no file brings no file list.
    DroppedData data;
    if (!paths.empty())
        data.fileList = std::move(paths);
    m_events.Form1OLEDragDrop(data);
}

}  // namespace pirokel
