#include "DisplayProbe.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace pirokel {
namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// One connection attempt, as the X11 platform of Qt makes it, closed at once.
bool XDisplayOpens(const std::string& display)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);  // also frees a connection that failed
    return opened;
}

}  // namespace

std::optional<DisplayProblem> ProbeDisplay()
{
    const std::string display = Variable("DISPLAY");
    const std::string wayland = Variable("WAYLAND_DISPLAY");
    if (!display.empty()) {
        if (XDisplayOpens(display))
            return std::nullopt;
        return DisplayProblem{true, "the X display " + display + " cannot be opened"};
    }
    if (!wayland.empty())
        return DisplayProblem{true, "no X display to show the window on (DISPLAY is unset; under Wayland the window needs Xwayland)"};
    return DisplayProblem{false, "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)"};
}

}  // namespace pirokel
