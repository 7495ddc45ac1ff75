#include "Form1Window.h"

#include "ScreenTwips.h"
#include "TextEncoding.h"
#include "WindowClasses.h"

#include "shell/design/FormDesign.h"

#include <shlobj.h>

#include <string>
#include <vector>

namespace pirokel {
namespace {

// The file names of a drop's list from begin up to end, each ended by a NUL
// and the list by one more: wide or ANSI characters as the drop says.
template <typename Character>
std::vector<std::wstring> NamesOfList(const Character* begin, const Character* end)
{
    std::vector<std::wstring> names;
    while (begin < end && *begin != 0) {
        const Character* name = begin;
        while (begin < end && *begin != 0)
            ++begin;
        if constexpr (sizeof(Character) == sizeof(wchar_t))
            names.emplace_back(name, begin);
        else
            names.push_back(WideFromAnsi(std::string_view(name, static_cast<std::size_t>(begin - name))));
        ++begin;  // past the NUL
    }
    return names;
}

// The paths of a drop, in the order the drop lists them, read from its file
// list in one pass: DragQueryFileW walks the list from its start for every
// index, so asking it for each path would cost the square of the number of
// files. The list is read only within the drop's memory.
std::vector<std::string> DroppedPaths(HDROP drop)
{
    std::vector<std::string> paths;
    const SIZE_T size = GlobalSize(drop);
    const auto* header = static_cast<const DROPFILES*>(GlobalLock(drop));
    if (header == nullptr)
        return paths;
    if (size >= sizeof(DROPFILES) && header->pFiles >= sizeof(DROPFILES) && header->pFiles < size) {
        const char* list = reinterpret_cast<const char*>(header) + header->pFiles;
        const char* end = reinterpret_cast<const char*>(header) + size;
        const std::vector<std::wstring> names =
            header->fWide ? NamesOfList(reinterpret_cast<const wchar_t*>(list),
                                        reinterpret_cast<const wchar_t*>(list) + static_cast<std::size_t>(end - list) / sizeof(wchar_t))
                          : NamesOfList(list, end);
        for (const std::wstring& name : names)
            paths.push_back(Utf8FromWide(name));
    }
    GlobalUnlock(drop);
    return paths;
}

Key KeyOf(WPARAM virtualKey)
{
    switch (virtualKey) {
    case VK_F10: return Key::F10;
    case VK_APPS: return Key::Menu;
    case VK_ESCAPE: return Key::Escape;
    default: return Key::Other;
    }
}

}  // namespace

void Form1Window::Register(HINSTANCE instance)
{
    RegisterFormClass(instance, form1ClassName, FormProcedure<Form1Window>, COLOR_BTNFACE, nullptr);
}

Form1Window::Form1Window(FormEvents& events, HINSTANCE instance)
    : m_events(events)
    , m_idlePicture(DiscState::Idle, TwipsToPixelsX(design::picBox.width))
    , m_busyPicture(DiscState::Busy, TwipsToPixelsX(design::picBox.width))
    , m_icons(DiscState::Idle)
{
    const RECT box = TwipsToPixels(design::picBox);
    m_window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, form1ClassName,
                               WideFromUtf8(design::applicationTitle).c_str(), WS_POPUP, 0, 0, box.right - box.left,
                               box.bottom - box.top, nullptr, nullptr, instance, this);
    m_icons.SetOn(m_window);
    DragAcceptFiles(m_window, TRUE);
}

Form1Window::~Form1Window()
{
    if (m_window != nullptr)
        DestroyWindow(m_window);
}

void Form1Window::SetBusyPicture(Visibility visibility)
{
    m_busyShown = visibility == Visibility::Shown;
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
    // F10 comes as a system key; handled here, it opens no window menu.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (const Key key = KeyOf(wParam); key != Key::Other) {
            events.KeyDown(FormId::Form1, key, GetKeyState(VK_SHIFT) < 0 ? ShiftState::Held : ShiftState::Released);
            return 0;
        }
        return DefWindowProcW(m_window, message, wParam, lParam);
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
