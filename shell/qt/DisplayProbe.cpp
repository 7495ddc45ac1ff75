/*
 * Tries the X display first and the Wayland one only when that fails or is not named; when neither
 * opens, the reason is kept as the problem. Only an X connection is held on to, until Release or
 * the destructor.
 */
#include "DisplayProbe.h"

#include "shell/program/DisplaySocket.h"

#include <xcb/xcb.h>


#include <cstdlib>

namespace pirokel {
namespace {

// Unset and empty come out the same, so both count as naming no display.
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

DisplayProbe::DisplayProbe()
{
    const std::string display = Variable("DISPLAY");
    const std::string wayland = Variable("WAYLAND_DISPLAY");
    if (!display.empty()) {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection) == 0)
            return;
        Release();  // a connection that failed is freed all the same
    }
    if (!wayland.empty() && WaylandDisplayOpens(wayland)) {
        m_platform = "wayland";
        return;
    }
    m_problem = MissingDisplayOf(display, wayland);
}

DisplayProbe::~DisplayProbe()
{
    Release();
}

void DisplayProbe::Release()
{
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
    // Cleared so that the destructor's call after an earlier Release does not disconnect twice.
    m_connection = nullptr;
}

}  // namespace pirokel
