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

namespace pirokel {

struct DisplayProblem {
    // Whether DISPLAY or WAYLAND_DISPLAY names a display at all.
    bool displayNamed = false;
    // What is wrong, in words for the error output.
    std::string reason;
};

// None when the X display that DISPLAY names accepts a connection.
std::optional<DisplayProblem> ProbeDisplay();

}  // namespace pirokel
