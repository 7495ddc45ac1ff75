/*
 * Turns the argument list into paths, setting overrides and the window and information choices, in
 * one pass from left to right that stops at the first usage error. Options with a value are driven
 * by one table, which gives their spellings, the settings they stand for and the values listed in
 * error messages; plain flags are handled in the loop itself. The help texts are written out by
 * hand, so a change to the table or the flags has to be repeated there in both languages.
 */
#include "RunOptions.h"

#include <array>
#include <utility>

namespace pirokel {
namespace {

struct NamedValue {
    std::string_view name;
    std::string_view settingValue;
};

// The options that take a value: every spelling, the setting they stand for,
// and the values they take with the setting's value for each.
struct ValuedOption {
    std::array<std::string_view, 2> longNames;  // "--colours" and "--colors"; empty when one only
    std::string_view shortName;                 // "-c", taking its value as the next argument
    std::string_view key;
    std::array<NamedValue, 3> values;
};

// A row may leave its second long name, its short name or its last value empty, and the lookups
// skip these. "--colors=16" matches the first row and ends as the override Transcolor with "1".
constexpr std::array valuedOptions{
    ValuedOption{{"--colours", "--colors"}, "-c", "Transcolor", {{{"256", "0"}, {"16", "1"}, {}}}},
    ValuedOption{{"--palette", ""}, "", "Palette", {{{"histogram", "0"}, {"quality", "1"}, {}}}},
    ValuedOption{{"--dither", ""}, "", "Dither", {{{"none", "0"}, {"diffusion", "1"}, {"ordered", "2"}}}},
};

const ValuedOption* ValuedOptionNamed(std::string_view name)
{
    for (const ValuedOption& option : valuedOptions)
        if (name == option.longNames[0] || (!option.longNames[1].empty() && name == option.longNames[1]) ||
            (!option.shortName.empty() && name == option.shortName))
            return &option;
    return nullptr;
}

// Joins the names a row takes, such as "256|16" for the colours, so that the error messages follow
// the table.
std::string ValuesText(const ValuedOption& option)
{
    std::string text;
    for (const NamedValue& value : option.values) {
        if (value.name.empty())
            continue;
        if (!text.empty())
            text += "|";
        text += value.name;
    }
    return text;
}

}  // namespace

std::variant<RunOptions, UsageError> ParseRunOptions(const std::vector<std::string>& arguments)
{
    RunOptions options;
    std::optional<std::string> firstOption;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty argument are paths too, as is a second "--", since the first one
        // has already ended the options.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            options.paths.push_back(argument);
            continue;
        }
        // Kept for the check after the loop, which names it. "--" counts as well, so "--" with
        // nothing else is a usage error.
        if (!firstOption)
            firstOption = argument;
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            options.information = InformationChoice::Help;
            continue;
        }
        if (argument == "--version") {
            // Help wins over the version in either order: it overwrites the choice above, while
            // the version only fills an empty one.
            if (options.information == InformationChoice::None)
                options.information = InformationChoice::Version;
            continue;
        }
        if (argument == "--overwrite" || argument == "--append") {
            // Both flags write the same key, so "--append --overwrite" leaves two entries, "0" and
            // then "1", and their order must be kept for the later one to win.
            options.overrides.push_back({"Option", "FileName", argument == "--overwrite" ? "1" : "0"});
            continue;
        }
        if (argument == "--no-window") {
            options.window = WindowChoice::NoWindow;
            continue;
        }

        // "--name=value", or "-c value" with the value as the next argument.
        const std::size_t equals = argument.find('=');
        const bool isLong = argument.starts_with("--");
        // Without "=" the position is npos and substr takes the whole argument. A short option is
        // not split, so "-c=16" is looked up as it stands and is unknown.
        const std::string name = isLong ? argument.substr(0, equals) : argument;
        const ValuedOption* option = ValuedOptionNamed(name);
        if (option == nullptr || (isLong && name == option->shortName) || (!isLong && name != option->shortName))
            return UsageError{name, "unknown option"};
        std::optional<std::string> value;
        if (isLong && equals != std::string::npos)
            value = argument.substr(equals + 1);
        else if (!isLong && i + 1 < arguments.size())
            value = arguments[++i];
        // Catches "-c" as the last argument, "--colours=" and also "--colours 16", as a long
        // option takes its value only after "=".
        if (!value || value->empty())
            return UsageError{name, "missing value (" + ValuesText(*option) + ")"};
        const NamedValue* named = nullptr;
        for (const NamedValue& candidate : option->values)
            if (!candidate.name.empty() && candidate.name == *value)
                named = &candidate;
        // The message joins option and value as they were typed, "--colours=8" or "-c 8".
        if (named == nullptr)
            return UsageError{name + (isLong ? "=" : " ") + *value, "bad value (" + ValuesText(*option) + ")"};
        options.overrides.push_back({"Option", std::string(option->key), std::string(named->settingValue)});
    }
    // An empty argument list passes, since no option was seen. An unknown option or a bad value
    // has already failed in the loop, even beside "--help".
    if (options.information == InformationChoice::None && firstOption && options.paths.empty())
        return UsageError{*firstOption, "options without any path"};
    return options;
}

std::string UsageMessage(const UsageError& error)
{
    return "pirokel: " + error.option + ": " + error.problem + "\n"
           "pirokel: 使い方が正しくありません(" + error.option + ")。pirokel --help で説明を表示します\n"
           "Try 'pirokel --help' for the options.\n";
}

std::string OptionsHelpJapanese()
{
    return "オプション(パスの前と間に置けます。その回だけ設定ファイルの値に代わり、設定ファイルは変えません):\n"
           "  -c N, --colours=N, --colors=N  24ビットの画像の色数 (256 か 16)\n"
           "  --append                       後ろに色数を付加して作成\n"
           "  --overwrite                    元のファイルを上書き\n"
           "  --palette=histogram|quality    パレットの選び方\n"
           "  --dither=none|diffusion|ordered  ディザの方式\n"
           "  --no-window                    ディスプレイがあってもウィンドウを表示せずに変換します\n"
           "  --                             オプションの終わり (後の引数はすべてパス)\n"
           "  -h, --help                     この説明を表示して終了します\n"
           "  --version                      バージョンを表示して終了します\n";
}

std::string OptionsHelpEnglish()
{
    return "Options (before and between the paths; for this run only, in place of the settings file's value,\n"
           "which they do not change):\n"
           "  -c N, --colours=N, --colors=N  colours of a true-colour picture's result (256 or 16)\n"
           "  --append                       write beside the original, the colour count appended to the name\n"
           "  --overwrite                    write over the original (a BMP only)\n"
           "  --palette=histogram|quality    how the palette is chosen\n"
           "  --dither=none|diffusion|ordered  how the colours are dithered\n"
           "  --no-window                    convert without showing any window, even where a display exists\n"
           "  --                             end of the options (every later argument is a path)\n"
           "  -h, --help                     show this text and exit\n"
           "  --version                      show the version and exit\n";
}

}  // namespace pirokel
