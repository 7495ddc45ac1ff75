// The command line's argument text: what follows the program's own path in
// the one string the system hands the program.
#pragma once

#include <string_view>

namespace pirokel {

// The program's path ends at its closing quote when it begins with one, and
// otherwise at the first blank or tab; the blanks and tabs after it only
// separate it from the arguments. Empty when nothing else follows.
std::wstring_view ArgumentText(std::wstring_view commandLine);

}  // namespace pirokel
