// frm_Version as a Win32 window: the About box with a fixed dialog frame, a
// caption with a close box and no minimise or maximise button, owned by the
// disc so that it stays out of the taskbar. Image1 and the three rule lines
// are painted; the labels are static controls in their design fonts; Command1
// is the default button, so Enter presses it.
#pragma once

#include "DiscImages.h"

#include "shell/Forms.h"

#include "WindowsApi.h"

#include <array>

namespace pirokel {

class VersionWindow {
public:
    VersionWindow(FormEvents& events, HINSTANCE instance, HWND owner);
    ~VersionWindow();
    VersionWindow(const VersionWindow&) = delete;
    VersionWindow& operator=(const VersionWindow&) = delete;

    static void Register(HINSTANCE instance);

    HWND Window() const { return m_window; }
    HWND Command1() const { return m_command1; }

private:
    template <typename Form>
    friend LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    HWND AddControl(const wchar_t* className, DWORD style, int id, const TwipsRectangle& box, std::string_view text,
                    HFONT font);
    void Paint();

    FormEvents& m_events;
    HINSTANCE m_instance;
    DiscImage m_idlePicture;
    WindowIcons m_icons;
    std::array<HFONT, 4> m_fonts{};
    HWND m_window = nullptr;
    HWND m_command1 = nullptr;
};

}  // namespace pirokel
