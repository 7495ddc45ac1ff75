// Whether a display is there to show the windows on, found out without any
// library of the window system: a plain connection to the X display's
// socket, which tells an X server that listens from a DISPLAY that names
// none, or else to the Wayland compositor's. The forms module makes the real
// connection when it starts; the check's own X connection stays open until
// then (DisplaySocket::Release).
#pragma once

#include <optional>
#include <string>

namespace pirokel {

struct MissingDisplay {
    // Whether DISPLAY or WAYLAND_DISPLAY names a display at all.
    bool displayNamed = false;
    // What is wrong, in words for the error output.
    std::string reason;
};

// Why no display opened, from the two variables that name them: DISPLAY's X
// display (when set) and WAYLAND_DISPLAY's compositor (when set) both failed.
MissingDisplay MissingDisplayOf(const std::string& display, const std::string& wayland);

// Whether the compositor's socket takes a connection: WAYLAND_DISPLAY names
// it, as a path or as a name in XDG_RUNTIME_DIR.
bool WaylandDisplayOpens(const std::string& name);

class DisplaySocket {
public:
    DisplaySocket();
    ~DisplaySocket();
    DisplaySocket(const DisplaySocket&) = delete;
    DisplaySocket& operator=(const DisplaySocket&) = delete;

    // None when the display's socket accepted the connection.
    const std::optional<MissingDisplay>& Problem() const { return m_problem; }
    void Release();

private:
    std::optional<MissingDisplay> m_problem;
    int m_socket = -1;
};

}  // namespace pirokel
