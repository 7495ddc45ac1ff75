// The command line's argument text: what follows the program's own path in
// the one string the system hands the program.
#pragma once

#include <optional>
#include <string_view>

namespace pirokel {

// The program's path ends at its closing quote when it begins with one, and
// otherwise at the first blank or tab. One blank or tab after it separates it
// from the argument text, which is everything after that, blanks included;
// none when nothing follows the path and its separator (Explorer starts a
// program with a blank after its path and nothing else).
std::optional<std::wstring_view> ArgumentText(std::wstring_view commandLine);

}  // namespace pirokel
