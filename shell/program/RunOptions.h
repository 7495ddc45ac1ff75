// The options of a command-line run, read from the arguments before and
// between the paths. Each stands for one setting, for this run only: it is
// answered in place of the settings file's value (OverriddenSettings), and
// the file itself is not changed. "--" ends the options: every argument after
// it is a path, even one that begins with "-".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pirokel {

// A setting an option stands for: its section, its key and the value it
// answers with.
struct SettingOverride {
    std::string section;
    std::string key;
    std::string value;
    friend bool operator==(const SettingOverride&, const SettingOverride&) = default;
};

enum class WindowChoice { AsUsual, NoWindow };
enum class InformationChoice { None, Help, Version };

struct RunOptions {
    std::vector<std::string> paths;
    // In the order given; a later one for the same key wins.
    std::vector<SettingOverride> overrides;
    WindowChoice window = WindowChoice::AsUsual;
    InformationChoice information = InformationChoice::None;
};

// What is wrong with the arguments: the option as the user typed it, and
// what is wrong with it, in words for the usage message.
struct UsageError {
    std::string option;
    std::string problem;
};

// The options and paths of a run. An unknown option, one without its value
// or with a value it does not take, and options given without any path are
// usage errors; "--help" and "--version" need no path.
std::variant<RunOptions, UsageError> ParseRunOptions(const std::vector<std::string>& arguments);

// The message written to the error output for a usage error: two lines, in
// Japanese and then in English, each naming the option, and a pointer to
// "--help".
std::string UsageMessage(const UsageError& error);

// The options in the help text, one line each, in Japanese and in English.
std::string OptionsHelpJapanese();
std::string OptionsHelpEnglish();

}  // namespace pirokel
