// Form1 as a Win32 window: the caption-less 32 x 32 disc, a tool window kept
// out of the taskbar, that accepts files dropped from Explorer. It paints the
// idle picture, or the busy picture Pic while a run is busy, and passes mouse
// presses, drops and closing to the form events.
#pragma once

#include "DiscImages.h"

#include "shell/forms/Forms.h"

#include "WindowsApi.h"

namespace pirokel {

class Form1Window {
public:
    Form1Window(FormEvents& events, HINSTANCE instance);
    ~Form1Window();
    Form1Window(const Form1Window&) = delete;
    Form1Window& operator=(const Form1Window&) = delete;

    static void Register(HINSTANCE instance);

    HWND Window() const { return m_window; }
    void SetBusyPicture(Visibility visibility);
    bool BusyPictureShown() const { return m_busyShown; }

private:
    template <typename Form>
    friend LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void Dropped(HDROP drop);

    FormEvents& m_events;
    DiscImage m_idlePicture;
    DiscImage m_busyPicture;
    WindowIcons m_icons;
    bool m_busyShown = false;
    HWND m_window = nullptr;
};

}  // namespace pirokel
