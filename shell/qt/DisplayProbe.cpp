#include "DisplayProbe.h"

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

namespace pirokel {
namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Whether the compositor's socket takes a connection: WAYLAND_DISPLAY names
// it, as a path or as a name in XDG_RUNTIME_DIR.
bool WaylandDisplayOpens(const std::string& name)
{
    std::string path = name;
    if (!name.starts_with('/')) {
        const std::string folder = Variable("XDG_RUNTIME_DIR");
        if (folder.empty())
            return false;
        path = folder + "/" + name;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool opened = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return opened;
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
    if (!display.empty())
        m_problem = DisplayProblem{true, "the X display " + display + " cannot be opened"};
    else if (!wayland.empty())
        m_problem = DisplayProblem{true, "the Wayland display " + wayland + " cannot be opened (DISPLAY is unset)"};
    else
        m_problem = DisplayProblem{false, "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)"};
}

DisplayProbe::~DisplayProbe()
{
    Release();
}

void DisplayProbe::Release()
{
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

}  // namespace pirokel
