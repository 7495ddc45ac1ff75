/*
 * Runs the log strip as a popup window around a list box. The constructor makes the brush and
 * font, then the window, then the list as its child, and the log methods become messages sent to
 * that list, finished when they return. What the list and the system send to the strip arrives in
 * Handle, which answers colour and activation itself and hands double clicks and closing to the
 * form events.
 */
#include "Form2Window.h"

#include "DesignFontsGdi.h"
#include "ScreenTwips.h"
#include "TextEncoding.h"
#include "WindowClasses.h"

#include "shell/design/FormDesign.h"

namespace pirokel {
namespace {

constexpr int list1Id = 1;

COLORREF ColourOf(const design::Colour& colour)
{
    return RGB(colour.red, colour.green, colour.blue);
}

}  // namespace

void Form2Window::Register(HINSTANCE instance)
{
    RegisterFormClass(instance, form2ClassName, FormProcedure<Form2Window>, COLOR_BTNFACE, nullptr);
}

Form2Window::Form2Window(FormEvents& events, HINSTANCE instance)
    : m_events(events)
    , m_listBrush(CreateSolidBrush(ColourOf(design::list1BackColour)))
    , m_listFont(CreateDesignFont(design::defaultFont, design::defaultFont.points))
{
    const int width = TwipsToPixelsX(design::form2Size.width);
    const int height = TwipsToPixelsY(design::form2Size.height);
    m_window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, form2ClassName,
                               WideFromUtf8(design::form2Caption).c_str(), WS_POPUP, 0, 0, width, height, nullptr,
                               nullptr, instance, this);

    const RECT box = TwipsToPixels(design::list1Box);
    // Without LBS_NOINTEGRALHEIGHT the system would shrink the list to a whole number of lines and
    // leave part of the strip uncovered.
    m_list1 = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, box.left,
                              box.top, box.right - box.left, box.bottom - box.top, m_window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(list1Id)), instance, nullptr);
    SendMessageW(m_list1, WM_SETFONT, reinterpret_cast<WPARAM>(m_listFont), FALSE);
    // Comes after WM_SETFONT, which sets the line height from the font and would undo this one.
    // Index 0 stands for all lines, since they share one height.
    SendMessageW(m_list1, LB_SETITEMHEIGHT, 0, MAKELPARAM(box.bottom - box.top, 0));
}

Form2Window::~Form2Window()
{
    // Destroying the window takes List1 with it, so the brush and font are no longer in use when
    // they are deleted.
    if (m_window != nullptr)
        DestroyWindow(m_window);
    DeleteObject(m_listBrush);
    DeleteObject(m_listFont);
}

void Form2Window::AddLogLine(const std::string& text)
{
    // The list keeps its own copy of the text, so the temporary string need only last until the
    // call returns. Being unsorted, the list appends the line at the end.
    SendMessageW(m_list1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
}

void Form2Window::SelectLine(int index)
{
    SendMessageW(m_list1, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Selecting alone need not put the line at the top, the only place the strip shows.
    SendMessageW(m_list1, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
}

void Form2Window::Clear()
{
    SendMessageW(m_list1, LB_RESETCONTENT, 0, 0);
}

int Form2Window::LineCount() const
{
    return static_cast<int>(SendMessageW(m_list1, LB_GETCOUNT, 0, 0));
}

// Handlers that reach the form events return at once afterwards: the events
// may unload the form, and this object with it.
LRESULT Form2Window::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    FormEvents& events = m_events;
    switch (message) {
    case WM_CTLCOLORLISTBOX:
        SetBkColor(reinterpret_cast<HDC>(wParam), ColourOf(design::list1BackColour));
        // SetBkColor covers only the ground behind the text; the list fills the rest with this
        // brush, which stays owned by the form.
        return reinterpret_cast<LRESULT>(m_listBrush);
    case WM_COMMAND:
        // The list is still inside its own double-click handling here; the
        // strip is unloaded once that is over.
        if (LOWORD(wParam) == list1Id && HIWORD(wParam) == LBN_DBLCLK)
            PostMessageW(m_window, list1DoubleClickedMessage, 0, 0);
        return 0;
    case list1DoubleClickedMessage: events.List1DblClick(); return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;  // the strip never takes the focus from the disc
    case WM_CLOSE: events.QueryUnload(FormId::Form2); return 0;
    default: return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

}  // namespace pirokel
