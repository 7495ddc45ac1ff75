// frm_Version as a Win32 window: the About box with a fixed dialog frame, a
// caption with a close box and no minimise or maximise button, owned by the
// disc so that it stays out of the taskbar. Image1 and the three rule lines
// are painted; the labels are static controls that draw their text in their
// design fonts, at the size that fits them; Command1 is the default button,
// so Enter presses it, and Escape closes the box.
#pragma once

#include "DiscImages.h"

#include "shell/forms/Forms.h"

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
    void DrawLabel(const DRAWITEMSTRUCT& item) const;

    struct LabelFont {
        HFONT font = nullptr;
        int boldOffset = 0;  // pixels; 0 when the font draws its own bold
    };

    FormEvents& m_events;
    HINSTANCE m_instance;
    DiscImage m_idlePicture;
    WindowIcons m_icons;
    std::array<LabelFont, 3> m_labels{};
    HFONT m_command1Font = nullptr;
    HWND m_window = nullptr;
    HWND m_command1 = nullptr;
};

}  // namespace pirokel
