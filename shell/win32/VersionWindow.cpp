#include "VersionWindow.h"

#include "ScreenTwips.h"
#include "TextEncoding.h"
#include "WindowClasses.h"

#include "shell/FormDesign.h"

#include <cmath>

namespace pirokel {
namespace {

constexpr DWORD boxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD boxExtendedStyle = WS_EX_DLGMODALFRAME;

// The Japanese fonts of the design carry the Japanese character set, so that a
// system without them picks a Japanese font in their place.
HFONT CreateDesignFont(const design::Font& font, bool japanese)
{
    HDC screen = GetDC(nullptr);
    const int dotsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const int height = -static_cast<int>(std::lround(font.points * dotsPerInch / 72.0));
    return CreateFontW(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       japanese ? SHIFTJIS_CHARSET : DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, WideFromUtf8(font.family).c_str());
}

}  // namespace

void VersionWindow::Register(HINSTANCE instance)
{
    RegisterFormClass(instance, versionClassName, FormProcedure<VersionWindow>, COLOR_BTNFACE, nullptr);
}

VersionWindow::VersionWindow(FormEvents& events, HINSTANCE instance, HWND owner)
    : m_events(events)
    , m_instance(instance)
    , m_idlePicture(DiscState::Idle, TwipsToPixelsX(design::image1Box.width))
    , m_icons(DiscState::Idle)
{
    RECT outer{0, 0, TwipsToPixelsX(design::versionClientSize.width), TwipsToPixelsY(design::versionClientSize.height)};
    AdjustWindowRectEx(&outer, boxStyle, FALSE, boxExtendedStyle);
    m_window = CreateWindowExW(boxExtendedStyle, versionClassName, WideFromUtf8(design::versionCaption).c_str(), boxStyle,
                               0, 0, outer.right - outer.left, outer.bottom - outer.top, owner, nullptr, instance, this);
    m_icons.SetOn(m_window);

    m_fonts = {CreateDesignFont(design::label2Title.font, true), CreateDesignFont(design::label2Version.font, false),
               CreateDesignFont(design::label1Notice.font, true), CreateDesignFont(design::command1.font, true)};
    AddControl(L"STATIC", SS_LEFT, -1, design::label2Title.box, design::label2Title.text, m_fonts[0]);
    AddControl(L"STATIC", SS_LEFT, -1, design::label2Version.box, design::label2Version.text, m_fonts[1]);
    AddControl(L"STATIC", SS_LEFT, -1, design::label1Notice.box, design::label1Notice.text, m_fonts[2]);
    m_command1 = AddControl(L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, design::command1.box, design::command1.text,
                            m_fonts[3]);
}

VersionWindow::~VersionWindow()
{
    if (m_window != nullptr)
        DestroyWindow(m_window);
    for (HFONT font : m_fonts)
        DeleteObject(font);
}

HWND VersionWindow::AddControl(const wchar_t* className, DWORD style, int id, const TwipsRectangle& box,
                               std::string_view text, HFONT font)
{
    const RECT pixels = TwipsToPixels(box);
    HWND control = CreateWindowExW(0, className, WideFromUtf8(text).c_str(), WS_CHILD | WS_VISIBLE | style, pixels.left,
                                   pixels.top, pixels.right - pixels.left, pixels.bottom - pixels.top, m_window,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

// Handlers that reach the form events return at once afterwards: the events
// may unload the box, and this object with it.
LRESULT VersionWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    FormEvents& events = m_events;
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    case DM_GETDEFID: return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_COMMAND:
        // The button is still inside its own click handling here; the box is
        // unloaded once that is over. Escape comes from the dialog manager as
        // IDCANCEL, which the box has no button for.
        if (LOWORD(wParam) == IDOK)
            PostMessageW(m_window, command1ClickedMessage, 0, 0);
        else if (LOWORD(wParam) == IDCANCEL)
            PostMessageW(m_window, escapePressedMessage, 0, 0);
        return 0;
    case command1ClickedMessage: events.Command1Click(); return 0;
    case escapePressedMessage: events.KeyDown(FormId::frm_Version, Key::Escape, ShiftState::Released); return 0;
    case WM_CLOSE: events.QueryUnload(FormId::frm_Version); return 0;
    default: return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

void VersionWindow::Paint()
{
    PAINTSTRUCT paint;
    HDC target = BeginPaint(m_window, &paint);
    const RECT image = TwipsToPixels(design::image1Box);
    // Drawn at the box's own size, so it is never stretched.
    DrawIconEx(target, image.left, image.top, m_idlePicture.Icon(), m_idlePicture.Side(), m_idlePicture.Side(), 0, nullptr,
               DI_NORMAL);
    // Line1(2), Line1(3), Line1(4) in this order; they run past the box's
    // edges and the client area cuts them.
    for (const design::Line& line : design::line1) {
        const COLORREF colour = line.colour == design::LineColour::White ? RGB(255, 255, 255) : GetSysColor(COLOR_WINDOWTEXT);
        HPEN pen = CreatePen(PS_SOLID, line.widthPixels, colour);
        HGDIOBJ previous = SelectObject(target, pen);
        MoveToEx(target, TwipsToPixelsX(line.x1), TwipsToPixelsY(line.y1), nullptr);
        LineTo(target, TwipsToPixelsX(line.x2), TwipsToPixelsY(line.y2));
        SelectObject(target, previous);
        DeleteObject(pen);
    }
    EndPaint(m_window, &paint);
}

}  // namespace pirokel
