// Whether the windows have a display to be shown on, found out before the Qt
// application is made: Qt ends the process when the platform it starts on
// cannot connect, so the program tries the X display itself first and, when
// it does not open, takes another way (a command-line run draws its windows
// offscreen; a start without paths says so and ends).
//
// X11 comes first: there the disc and its strip stand at positions of the
// program's choosing, which Wayland does not allow (its compositor places
// the disc). Under Wayland the X11 layer (Xwayland) serves when DISPLAY names
// it; without it, the Wayland display that WAYLAND_DISPLAY names.
#pragma once

#include "shell/program/DisplaySocket.h"

#include <optional>

struct xcb_connection_t;

namespace pirokel {

// One connection attempt to the X display that DISPLAY names. A connection
// that succeeds stays open until Release: an X server that has no other
// client (Xvfb) resets itself when the last one leaves, and for a moment
// refuses the next connection, which would be Qt's own.
class DisplayProbe {
public:
    DisplayProbe();
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    // None when a display opened.
    const std::optional<MissingDisplay>& Problem() const { return m_problem; }
    // Qt's platform for the display that opened: "xcb" or "wayland".
    const char* Platform() const { return m_platform; }
    void Release();

private:
    std::optional<MissingDisplay> m_problem;
    const char* m_platform = "xcb";
    xcb_connection_t* m_connection = nullptr;
};

}  // namespace pirokel
