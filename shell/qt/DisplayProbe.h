// Whether the windows have a display to be shown on, found out before the Qt
// application is made: Qt ends the process when the platform it starts on
// cannot connect, so the program tries the X display itself first and, when
// it does not open, takes another way (a command-line run draws its windows
// offscreen; a start without paths says so and ends).
//
// The windows need X11: the disc and its strip are placed at positions of
// the program's choosing, which Wayland does not allow; under Wayland the X11
// layer (Xwayland) serves, through DISPLAY.
#pragma once

#include <optional>
#include <string>

struct xcb_connection_t;

namespace pirokel {

struct DisplayProblem {
    // Whether DISPLAY or WAYLAND_DISPLAY names a display at all.
    bool displayNamed = false;
    // What is wrong, in words for the error output.
    std::string reason;
};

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

    // None when the display opened.
    const std::optional<DisplayProblem>& Problem() const { return m_problem; }
    void Release();

private:
    std::optional<DisplayProblem> m_problem;
    xcb_connection_t* m_connection = nullptr;
};

}  // namespace pirokel
