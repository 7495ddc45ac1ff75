/*
 * Finds out whether a window can be shown by connecting to the display servers that the
 * environment names. A connection to the X server stays open in m_socket until Release or the
 * destructor closes it, while the Wayland connection is only a probe and is closed at once. When
 * neither opens, m_problem records which display to report.
 */
#include "DisplaySocket.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pirokel {
namespace {

// An unset variable and one set to nothing both come back as an empty string, so callers test only
// for empty.
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

int ConnectedLocal(const std::string& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;  // an abstract name begins with a NUL
    // Leaves room for the closing NUL of a file path. With the 108 bytes of sun_path on Linux, a
    // path may have 107 characters and an abstract name 106.
    if (path.size() + offset >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    // An abstract name ends where this length says, so a NUL counted at its end would make it a
    // different name. For /tmp/.X11-unix/X0, 17 characters, both kinds come to 20: 2 + 1 + 17 and
    // 2 + 17 + 1.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&address), length) == 0)
        return descriptor;
    close(descriptor);
    return -1;
}

int ConnectedRemote(const std::string& host, int display)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // X servers listen for TCP on port 6000 plus the display number, so display 1 is port 6001.
    if (getaddrinfo(host.c_str(), std::to_string(6000 + display).c_str(), &hints, &found) != 0)
        return -1;
    int descriptor = -1;
    for (const addrinfo* entry = found; entry != nullptr && descriptor < 0; entry = entry->ai_next) {
        descriptor = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (descriptor >= 0 && connect(descriptor, entry->ai_addr, entry->ai_addrlen) != 0) {
            close(descriptor);
            // Back to -1, so that the loop goes on to the host's next address.
            descriptor = -1;
        }
    }
    freeaddrinfo(found);
    return descriptor;
}

// DISPLAY is [host]:number[.screen]; no host, or "unix", is the local server's socket.
int ConnectedDisplay(const std::string& display)
{
    // The last colon separates the number, so a host may contain colons itself. "host:10.2" gives
    // host and 10; the screen is dropped.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return -1;
    const std::string host = display.substr(0, colon);
    const std::string_view rest = std::string_view(display).substr(colon + 1);
    const std::string number(rest.substr(0, rest.find('.')));
    // At most six digits keep both atoi and the port sum within int.
    if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + number;
        const int descriptor = ConnectedLocal(path, true);
        return descriptor >= 0 ? descriptor : ConnectedLocal(path, false);
    }
    return ConnectedRemote(host, std::atoi(number.c_str()));
}

}  // namespace

bool WaylandDisplayOpens(const std::string& name)
{
    std::string path = name;
    if (!name.starts_with('/')) {
        const std::string folder = Variable("XDG_RUNTIME_DIR");
        if (folder.empty())
            return false;
        path = folder + "/" + name;
    }
    const int descriptor = ConnectedLocal(path, false);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

MissingDisplay MissingDisplayOf(const std::string& display, const std::string& wayland)
{
    if (!display.empty())
        return {true, "the X display " + display + " cannot be opened"};
    if (!wayland.empty())
        return {true, "the Wayland display " + wayland + " cannot be opened (DISPLAY is unset)"};
    return {false, "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)"};
}

// X first, where the stored position places the disc; else Wayland's
// compositor, which places it itself.
DisplaySocket::DisplaySocket()
{
    const std::string display = Variable("DISPLAY");
    const std::string wayland = Variable("WAYLAND_DISPLAY");
    if (!display.empty()) {
        m_socket = ConnectedDisplay(display);
        if (m_socket >= 0)
            return;
    }
    if (!wayland.empty() && WaylandDisplayOpens(wayland))
        return;
    m_problem = MissingDisplayOf(display, wayland);
}

DisplaySocket::~DisplaySocket()
{
    Release();
}

void DisplaySocket::Release()
{
    if (m_socket >= 0)
        close(m_socket);
    // Makes a second call harmless: the destructor calls Release again, and by then the old
    // descriptor number may belong to something else.
    m_socket = -1;
}

}  // namespace pirokel
