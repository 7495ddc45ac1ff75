// What the program hands to the forms module when it shows its windows: the
// module (shell/qt, pirokel-forms.so) holds the toolkit, so that a run that
// shows no window loads none of it. The program and the module are built
// from the same sources by the same compiler and pass C++ types; they share
// the system's C++ library (the program is not linked with a copy of its
// own), so that the memory and the code behind these types are one library's.
#pragma once

#include "RunOptions.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pirokel {

struct WindowedStart {
    // None when the program was started without arguments.
    std::optional<std::vector<std::string>> commandLinePaths;
    std::vector<SettingOverride> overrides;
    // argv[0], for the toolkit's application object.
    char* programName = nullptr;
    // Closes the program's own connection to the X display, once the
    // module holds one: an X server with no other client (Xvfb) resets when
    // its last client leaves and refuses the next for a moment.
    std::function<void()> releaseDisplayCheck;
};

// The module's entry, looked up by this name; it returns the exit status.
using WindowedStartEntry = int(const WindowedStart&);
inline constexpr const char* windowedStartName = "pirokel_windowed_start";

}  // namespace pirokel
