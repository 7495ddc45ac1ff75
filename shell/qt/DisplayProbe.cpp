/*
 * Tries the X display once, in the constructor, and keeps either an open connection or the reason
 * there is none. An unset variable and an empty one count the same.
 */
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

}  // namespace

DisplayProbe::DisplayProbe()
{
    const std::string display = Variable("DISPLAY");
    if (display.empty()) {
        if (!Variable("WAYLAND_DISPLAY").empty())
            m_problem = DisplayProblem{true, "no X display to show the window on (DISPLAY is unset; under Wayland the window needs Xwayland)"};
        else
            m_problem = DisplayProblem{false, "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)"};
        return;
    }
    m_connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for.
    if (xcb_connection_has_error(m_connection) != 0) {
        Release();  // a connection that failed is freed all the same
        m_problem = DisplayProblem{true, "the X display " + display + " cannot be opened"};
    }
}

DisplayProbe::~DisplayProbe()
{
    Release();
}

void DisplayProbe::Release()
{
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
    // Clearing the pointer lets the destructor follow an earlier Release without disconnecting
    // twice.
    m_connection = nullptr;
}

}  // namespace pirokel
