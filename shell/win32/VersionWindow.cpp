#include "VersionWindow.h"

#include "DesignFontsGdi.h"
#include "ScreenTwips.h"
#include "TextEncoding.h"
#include "WindowClasses.h"

#include "shell/design/FormDesign.h"

#include <string>

namespace pirokel {
namespace {

// Label2(0), Label2(1) and Label1, in the order of their control identifiers.
constexpr std::array<const design::Label*, 3> labels{&design::label2Title, &design::label2Version, &design::label1Notice};
constexpr int firstLabelId = 100;

constexpr DWORD boxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD boxExtendedStyle = WS_EX_DLGMODALFRAME;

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

    // Each label's text at the size that fits it on one line; the labels draw
    // their text themselves, to make it bold where the face has no bold.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        m_labels[i].font = CreateDesignFont(labels[i]->font, FittedPoints(*labels[i]));
        m_labels[i].boldOffset = SynthesizedBoldOffset(m_labels[i].font);
        AddControl(L"STATIC", SS_OWNERDRAW, firstLabelId + static_cast<int>(i), labels[i]->box, labels[i]->text, m_labels[i].font);
    }
    m_command1Font = CreateDesignFont(design::command1.font, design::command1.font.points);
    m_command1 = AddControl(L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, design::command1.box, design::command1.text,
                            m_command1Font);
}

VersionWindow::~VersionWindow()
{
    if (m_window != nullptr)
        DestroyWindow(m_window);
    for (const LabelFont& label : m_labels)
        DeleteObject(label.font);
    DeleteObject(m_command1Font);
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
    case WM_DRAWITEM: DrawLabel(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case command1ClickedMessage: events.Command1Click(); return 0;
    case escapePressedMessage: events.KeyDown(FormId::frm_Version, Key::Escape, ShiftState::Released); return 0;
    case WM_CLOSE: events.QueryUnload(FormId::frm_Version); return 0;
    default: return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

// A label's text on one line from its top left corner; drawn a second time,
// moved right, where its bold is made here.
void VersionWindow::DrawLabel(const DRAWITEMSTRUCT& item) const
{
    const std::size_t index = static_cast<std::size_t>(item.CtlID - firstLabelId);
    if (index >= m_labels.size())
        return;
    const LabelFont& label = m_labels[index];
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    const std::wstring text = WideFromUtf8(labels[index]->text);
    HGDIOBJ previous = SelectObject(item.hDC, label.font);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
    for (int offset : {0, label.boldOffset}) {
        RECT box = item.rcItem;
        OffsetRect(&box, offset, 0);
        DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &box, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        if (label.boldOffset == 0)
            break;
    }
    SelectObject(item.hDC, previous);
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
