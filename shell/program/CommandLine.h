// The paths a command-line run converts. Where the system hands the program one
// argument text (Windows), SplitCommandLine cuts it into paths; where it hands
// over the arguments already split (argv), each argument is one path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pirokel {

// Paths separated by blanks (U+0020 only; a tab is a path character). A path
// that begins with a double quote may hold blanks, and inside it two double
// quotes stand for one; the outer pair is removed at the end. A closing quote
// followed by anything but a blank or a second quote rejects the whole text,
// giving no paths. A path that is a lone double quote stays that one character.
std::vector<std::string> SplitCommandLine(std::string_view argumentText);

// The arguments after the program's own name, each one path exactly as given.
std::vector<std::string> PathsFromArguments(int argc, const char* const* argv);

// A text the program shows instead of converting: asked for by the only path
// of the command line being "--help" or "-h" (the usage), or "--version".
// None of them can be a path that converts, which ends in "BMP"; beside
// other paths they are paths like any other.
enum class InformationRequest { Help, Version };
std::optional<InformationRequest> InformationRequested(const std::vector<std::string>& paths);

// The program the usage text describes: they take their paths differently,
// and only the Linux program can lack a display.
enum class ProgramPlatform { Linux, Windows };

// The usage in Japanese, then in English: what the program does, how it takes
// its paths, where its settings file is, and its exit statuses.
std::string HelpText(ProgramPlatform platform, std::string_view settingsFile);
// "pirokel", the version and a line break.
std::string VersionText();

}  // namespace pirokel
