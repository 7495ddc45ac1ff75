/*
 * Turns the command line into paths and composes the texts that answer a request for help or the
 * version. Windows argument text goes through a small state machine, while arguments already split
 * are copied as they are. The help text is put together from fixed passages, platform-dependent
 * lines and the shared option table, so a row added to that table appears in both languages
 * without a change here.
 */
#include "CommandLine.h"

#include "shell/design/FormDesign.h"
#include "RunOptions.h"

#include "core/OptionGroups.h"

#include <algorithm>

namespace pirokel {
namespace {

enum class Language { Japanese, English };

// One line a row of the option table: its section and key, what it chooses,
// and each item's number and caption.
std::string OptionLines(Language language)
{
    // The widest section and key together set the column; sizes are counted in bytes.
    std::size_t keyWidth = 0;
    for (const OptionGroupRow& row : optionGroups)
        keyWidth = std::max(keyWidth, row.section.size() + row.key.size());
    std::string lines;
    for (const OptionGroupRow& row : optionGroups) {
        lines += "  [" + std::string(row.section) + "] " + std::string(row.key);
        // Pads to two blanks past the widest row. With a widest sum of 12, a row of 9 gets 5
        // blanks and the widest gets 2. The subtraction cannot wrap, because keyWidth is the
        // maximum of these same sums.
        lines.append(keyWidth - row.section.size() - row.key.size() + 2, ' ');
        lines += std::string(language == Language::English ? row.summary : row.menuCaption) + ":";
        for (int item = 0; item < row.ItemCount(); ++item)
            lines += (item == 0 ? " " : " / ") + ItemValue(item) + " " + std::string(row.captions[static_cast<std::size_t>(item)]);
        lines += "\n";
    }
    return lines;
}

}  // namespace

// Scans once, character by character. For example, "a ""b"" c" d is collected as the tokens "a "b"
// c" and d, and taking off the outer pair leaves the paths a "b" c and d.
std::vector<std::string> SplitCommandLine(std::string_view argumentText)
{
    if (argumentText.find_first_not_of(' ') == std::string_view::npos)
        return {};

    enum class State { BetweenTokens, InBareToken, InQuotedToken };
    State state = State::BetweenTokens;
    std::vector<std::string> tokens;

    // The quotes that open, close or double the quoting go into the token too;
    // only the outer pair is taken off once the scan is over.
    for (std::size_t i = 0; i < argumentText.size(); ++i) {
        const char character = argumentText[i];
        const bool isLast = i + 1 == argumentText.size();
        switch (state) {
        case State::BetweenTokens:
            // Blanks between tokens are skipped here, so a run of them yields no empty path.
            if (character == ' ')
                break;
            tokens.emplace_back(1, character);
            // The quote has a special meaning only as the first character of a token; within a
            // bare token such as a"b it is an ordinary character.
            state = character == '"' ? State::InQuotedToken : State::InBareToken;
            break;
        case State::InBareToken:
            if (character == ' ')
                state = State::BetweenTokens;
            else
                tokens.back() += character;
            break;
        case State::InQuotedToken:
            // A quote inside quoting is judged by the character after it. The doubled quote is
            // tested first, then the closing one, and isLast guards each look ahead from reading
            // past the end.
            if (character != '"') {
                tokens.back() += character;
            } else if (!isLast && argumentText[i + 1] == '"') {
                tokens.back() += '"';
                // Steps over the second quote of the pair, which would otherwise be judged again
                // as a closing quote.
                ++i;
            } else if (isLast || argumentText[i + 1] == ' ') {
                // The quoting is closed; the token goes on as a bare one until a blank.
                tokens.back() += '"';
                state = State::InBareToken;
            } else {
                // A quoted path glued to further text, like "a"b.
                return {};
            }
            break;
        }
    }

    // A token of one quote has no outer pair to take off and stays as it is:
    // the refusal line then shows the quote the user typed.
    for (std::string& token : tokens) {
        // A token is created with one character, so front and back are valid. The length test
        // matters because in a one-character token both are the same quote. An opening quote that
        // was never closed stays in the path unless the token also ends in a quote.
        if (token.size() >= 2 && token.front() == '"' && token.back() == '"')
            token = token.substr(1, token.size() - 2);
    }
    return tokens;
}

std::vector<std::string> PathsFromArguments(int argc, const char* const* argv)
{
    std::vector<std::string> paths;
    if (argv == nullptr)
        return paths;
    // Stops at argc or at a null entry, whichever comes first; starting at 1 leaves out the
    // program's name.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i)
        paths.emplace_back(argv[i]);
    return paths;
}

std::optional<InformationRequest> InformationRequested(const std::vector<std::string>& paths)
{
    if (paths.size() != 1)
        return std::nullopt;
    // The match is exact, including case: "--Help" is treated as a path.
    if (paths[0] == "--help" || paths[0] == "-h")
        return InformationRequest::Help;
    if (paths[0] == "--version")
        return InformationRequest::Version;
    return std::nullopt;
}

std::string HelpText(ProgramPlatform platform, std::string_view settingsFile)
{
    const bool windows = platform == ProgramPlatform::Windows;
    // The conditional yields a string_view, which converts to std::string only explicitly, hence
    // the parentheses instead of an equals sign.
    const std::string file(settingsFile.empty() ? "(なし / none)" : settingsFile);
    std::string text;
    text += "使い方: pirokel [オプション...] [画像ファイル...]\n"
            "BMP画像の色数を減らします。24ビットの画像は256色か16色(メニューで選んだ方)に、8ビットの画像は"
            "16色になり、元のファイルの横に色数を付けた名前で(または元のファイルに上書きして)書き込まれます。\n"
            "パスを指定すると、それぞれを順に変換して終了します。指定しないと円形のウィンドウが開き、"
            "そこにドロップされたファイルを変換します。\n";
    text += windows ? "パスは空白で区切ります。空白を含むパスは二重引用符で囲み、その中の二重引用符は二つ重ねます。\n"
                    : "オプションでない引数はそれぞれそのまま一つのパスです。\n";
    // Adjacent literals are joined before any + is applied, so each + here has a std::string on
    // one side. Keep that when editing: a + between two bare literals does not compile.
    text += "名前が「BMP」か .png .jpg .jpeg .gif .tif .tiff .webp で終わらない(大文字小文字は問いません)パスは変換しません。"
            "PNG、JPEG、GIF、TIFF、WebPの画像は、元のファイルの横に色数を付けた名前のBMPになります。\n"
            "設定ファイル: " + file + "\n"
            "設定ファイルの項目(メニューで選べます):\n" +
            OptionLines(Language::Japanese) +
            "終了ステータス:\n"
            "  0  すべてのパスを変換した(または規則により飛ばした)\n"
            "  1  読み込めないか書き込めないファイルがあった\n";
    // Status 2 has two causes on Linux and therefore two lines; on Windows only the one about
    // options appears. The English half below repeats the same condition, and the two must stay in
    // step.
    if (!windows)
        text += "  2  パスがなく、ウィンドウを表示するディスプレイもない\n";
    text += "  2  オプションが正しくない(何も変換しない)\n"
            "  3  ウィンドウを整形できなかった\n";
    text += OptionsHelpJapanese();
    text += "\n"
            "Usage: pirokel [option...] [picture file...]\n"
            "Reduces the colour depth of BMP images: a 24-bit picture becomes 256 or 16 colours (as chosen in the "
            "menu), an 8-bit picture 16 colours; the result is written beside the original under a name with the "
            "colour count (or over the original).\n"
            "Given paths, the program converts each in turn and ends; without paths it opens its disc-shaped window "
            "and converts the files dropped onto it.\n";
    text += windows ? "Paths are separated by blanks; a path holding blanks is enclosed in double quotes, and a double "
                      "quote inside it is doubled.\n"
                    : "Each argument that is not an option is one path, exactly as given.\n";
    text += "A path whose name does not end in \"BMP\" or in .png .jpg .jpeg .gif .tif .tiff .webp (in any case) is not "
            "converted. A PNG, JPEG, GIF, TIFF or WebP picture becomes a BMP beside it, named with the colour count.\n"
            "Settings file: " + file + "\n"
            "Its options (chosen in the menu):\n" +
            OptionLines(Language::English) +
            "Exit status:\n"
            "  0  every path converted (or passed over by rule)\n"
            "  1  a file could not be read or written\n";
    if (!windows)
        text += "  2  no paths, and no display to show the window on\n";
    text += "  2  an unknown option or a bad value (nothing is converted)\n"
            "  3  the window could not be shaped\n";
    text += OptionsHelpEnglish();
    return text;
}

std::string VersionText()
{
    return "pirokel " + std::string(design::programVersion) + "\n";
}

}  // namespace pirokel
