// The current local time as the log lines show it.
#pragma once

#include <string>

namespace pirokel {

// "hh:mm:ss": hours of the 24-hour clock, minutes and seconds, two digits each.
std::string CurrentLocalTime();

}  // namespace pirokel
