// The forms module, pirokel-forms.so: the windows and the toolkit they need,
// loaded only when a window is shown. The build tree has it beside the
// program; an installed program finds it in its library folder.
#pragma once

#include "WindowedStart.h"

#include <string>
#include <variant>

namespace pirokel {

// Loads the module and hands the start over to it: its exit status, or what
// kept the module from loading.
std::variant<int, std::string> ShowWindows(const WindowedStart& start);

}  // namespace pirokel
