#include "Win32Forms.h"

#include "MessageBoxes.h"

#include "PopupMenu.h"
#include "ScreenTwips.h"
#include "TextEncoding.h"

#include "shell/design/WindowOutline.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace pirokel {
namespace {

// Adds a monitor's work area, the screen without the task bar, to the list
// that data points to.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& work = info.rcWork;
        const double x = TwipsPerPixelX(), y = TwipsPerPixelY();
        reinterpret_cast<std::vector<ScreenArea>*>(data)->push_back(
            {{work.left * x, work.top * y, (work.right - work.left) * x, (work.bottom - work.top) * y},
             (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
}

}  // namespace

Win32Forms::Win32Forms(HINSTANCE instance)
    : m_instance(instance)
{
    Form1Window::Register(instance);
    Form2Window::Register(instance);
    VersionWindow::Register(instance);
}

Win32Forms::~Win32Forms()
{
    m_version.reset();
    m_form2.reset();
    m_form1.reset();
}

HWND Win32Forms::Window(FormId form) const
{
    switch (form) {
    case FormId::Form1: return m_form1 ? m_form1->Window() : nullptr;
    case FormId::Form2: return m_form2 ? m_form2->Window() : nullptr;
    case FormId::frm_Version: return m_version ? m_version->Window() : nullptr;
    }
    return nullptr;
}

HWND Win32Forms::List1() const
{
    return m_form2 ? m_form2->List1() : nullptr;
}

bool Win32Forms::BusyPictureShown() const
{
    return m_form1 && m_form1->BusyPictureShown();
}

void Win32Forms::Load(FormId form)
{
    if (Window(form) != nullptr)
        return;
    if (m_events == nullptr)
        throw std::logic_error("Win32Forms: SetEvents before loading a form");
    switch (form) {
    case FormId::Form1: m_form1 = std::make_unique<Form1Window>(*m_events, m_instance); break;
    case FormId::Form2: m_form2 = std::make_unique<Form2Window>(*m_events, m_instance); break;
    case FormId::frm_Version:
        m_version = std::make_unique<VersionWindow>(*m_events, m_instance, Window(FormId::Form1));
        break;
    }
}

void Win32Forms::Unload(FormId form)
{
    switch (form) {
    case FormId::Form1: m_form1.reset(); break;
    case FormId::Form2: m_form2.reset(); break;
    case FormId::frm_Version:
        // The other forms take input again before the box goes, so that the
        // window system hands the activation back to the disc.
        if (HWND main = Window(FormId::Form1))
            EnableWindow(main, TRUE);
        if (HWND strip = Window(FormId::Form2))
            EnableWindow(strip, TRUE);
        m_version.reset();
        break;
    }
}

void Win32Forms::Show(FormId form, ShowMode mode)
{
    Load(form);
    HWND window = Window(form);
    switch (form) {
    case FormId::Form1:
        // Shown activated: a window that never was active can leave the
        // window system's move loop hanging on its first drag.
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        break;
    case FormId::Form2: SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW); break;
    case FormId::frm_Version:
        if (mode == ShowMode::Modal)
            RunModal(window);
        else
            ShowWindow(window, SW_SHOW);
        break;
    }
}

// Shows the box and handles the messages of the whole program until the box
// is unloaded; meanwhile the other forms take no input.
void Win32Forms::RunModal(HWND box)
{
    for (FormId other : {FormId::Form1, FormId::Form2})
        if (HWND window = Window(other))
            EnableWindow(window, FALSE);
    ShowWindow(box, SW_SHOW);
    SetForegroundWindow(box);
    ::SetFocus(m_version->Command1());

    MSG message;
    while (m_version) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));  // for the loop outside
            break;
        }
        if (got < 0)
            break;
        if (m_version && IsDialogMessageW(m_version->Window(), &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (m_version)
        Unload(FormId::frm_Version);
}

void Win32Forms::Move(FormId form, double leftTwips, double topTwips)
{
    if (HWND window = Window(form))
        SetWindowPos(window, nullptr, TwipsToPixelsX(leftTwips), TwipsToPixelsY(topTwips), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Forms::Resize(FormId form, double widthTwips, double heightTwips)
{
    if (HWND window = Window(form))
        SetWindowPos(window, nullptr, 0, 0, TwipsToPixelsX(widthTwips), TwipsToPixelsY(heightTwips),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TwipsRectangle Win32Forms::Geometry(FormId form)
{
    HWND window = Window(form);
    RECT outer{};
    if (window == nullptr || !GetWindowRect(window, &outer))
        return {};
    const double x = TwipsPerPixelX(), y = TwipsPerPixelY();
    return {outer.left * x, outer.top * y, (outer.right - outer.left) * x, (outer.bottom - outer.top) * y};
}

bool Win32Forms::SetRegion(FormId form, const std::vector<PixelRectangle>& rectangles)
{
    HWND window = Window(form);
    if (window == nullptr)
        return false;
    // The outline is in pixels at 15 twips per pixel; on a screen of another
    // resolution it is drawn at that scale, as the pictures are.
    const std::vector<std::uint8_t> record = RegionRecordOf(ScaledOutline(rectangles, 15 / TwipsPerPixelX()));
    // The identity transform: the rectangles are in pixels of the window.
    const XFORM identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    HRGN region = ExtCreateRegion(&identity, static_cast<DWORD>(record.size()), reinterpret_cast<const RGNDATA*>(record.data()));
    if (region == nullptr)
        return false;
    // On success the window system owns the region.
    if (SetWindowRgn(window, region, TRUE) == 0) {
        DeleteObject(region);
        return false;
    }
    return true;
}

void Win32Forms::BeginDrag(FormId form)
{
    HWND window = Window(form);
    if (window == nullptr)
        return;
    // The press is handed to the window system as a press on a caption bar:
    // it moves the window with the mouse until the button is released.
    ReleaseCapture();
    SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

std::optional<MenuPick> Win32Forms::PopupMenu(const MenuItem& root, const std::optional<TwipsPoint>& at)
{
    HWND owner = Window(FormId::Form1);
    if (owner == nullptr)
        return std::nullopt;
    std::optional<POINT> point;
    if (at)
        point = POINT{TwipsToPixelsX(at->x), TwipsToPixelsY(at->y)};
    return TrackMenu(root, owner, point);
}

void Win32Forms::SetFocus(FormId form)
{
    if (HWND window = Window(form)) {
        SetForegroundWindow(window);
        ::SetFocus(window);
    }
}

void Win32Forms::SetBusyPicture(Visibility visibility)
{
    if (m_form1)
        m_form1->SetBusyPicture(visibility);
}

void Win32Forms::AddLogLine(const std::string& text)
{
    if (m_form2)
        m_form2->AddLogLine(text);
}

void Win32Forms::SelectLogLine(int index)
{
    if (m_form2)
        m_form2->SelectLine(index);
}

void Win32Forms::ClearLog()
{
    if (m_form2)
        m_form2->Clear();
}

int Win32Forms::LogLineCount()
{
    return m_form2 ? m_form2->LineCount() : 0;
}

void Win32Forms::MessageBox(const std::string& text, const std::string& caption)
{
    ShowMessageBox(Window(FormId::Form1), text, caption, MB_SETFOREGROUND);
}

void Win32Forms::ProcessPendingEvents()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // for the message loop that waits on it
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

TwipsSize Win32Forms::ScreenSize()
{
    return {GetSystemMetrics(SM_CXSCREEN) * TwipsPerPixelX(), GetSystemMetrics(SM_CYSCREEN) * TwipsPerPixelY()};
}

std::vector<ScreenArea> Win32Forms::Screens()
{
    std::vector<ScreenArea> screens;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&screens));
    return screens;
}

void Win32Forms::EndProgram(int exitStatus)
{
    // Ends at once: no form is unloaded. Every file is closed by then.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(exitStatus));
}

}  // namespace pirokel
