// Whether an X display is there to show the windows on, found out without
// any library of the window system: a plain connection to the display's
// socket, which tells an X server that listens from a DISPLAY that names
// none. The forms module makes the real connection when it starts; the
// check's own stays open until then (DisplaySocket::Release).
//
// The windows need X11: the disc and its strip are placed at positions of
// the program's choosing, which Wayland does not allow; under Wayland the X11
// layer (Xwayland) serves, through DISPLAY.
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
