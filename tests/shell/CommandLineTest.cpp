/*
 * Checks how the program turns its command line into paths or an information request, and what its
 * help and version texts say. Tables of rows drive the parsing cases and name the failing row. The
 * option descriptions are held against optionGroups, which supplies the expected wording for the
 * help text, the manual page and the Windows read-me, the last two being read from the files that
 * PIROKEL_MANUAL_PAGE and PIROKEL_WINDOWS_README name.
 */
#include "shell/program/CommandLine.h"

#include "core/OptionGroups.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace pirokel {
namespace {

using Paths = std::vector<std::string>;

// Only the blank separates paths, and a quote has meaning only at the start of a path or inside a
// quoted one. A row that expects an empty path differs from one that expects no paths at all.
TEST(SplitCommandLineTest, CutsTheArgumentTextIntoPaths)
{
    struct Row {
        const char* name;
        const char* text;
        Paths expected;
    };
    // The quoted rows fit one reading: after the opening quote, doubled quotes become one, and
    // then an outer pair is taken off if there is one. So "a"" becomes "a" and then a, """ becomes
    // "" and then the empty path, while "abc def has no quote at its end and keeps the one in
    // front.
    const Row rows[] = {
        {"blank separates", "a.bmp b.bmp", {"a.bmp", "b.bmp"}},
        {"blanks at the ends and in runs only separate", "  a.bmp   b.bmp  ", {"a.bmp", "b.bmp"}},
        {"outer quotes go, inner blank stays", R"("C:\My Pictures\a.bmp" b.bmp)", {R"(C:\My Pictures\a.bmp)", "b.bmp"}},
        {"doubled quote inside quotes stands for one", R"("a ""x"" b.bmp")", {R"(a "x" b.bmp)"}},
        {"quote in a bare token quotes nothing", R"(ab"c d")", {R"(ab"c)", R"(d")"}},
        {"quotes inside a bare token stay", R"(x""y)", {R"(x""y)"}},
        {"never closed keeps its leading quote", R"("abc def)", {R"("abc def)"}},
        {"two quotes give the empty path", R"("")", {""}},
        {"empty path among others", R"("" a "b c")", {"", "a", "b c"}},
        {"doubled quote then the closing quote", R"("a"")", {"a"}},
        {"three quotes: opening and a doubled one", R"(""")", {""}},
        {"doubled quote ends the text after another", R"("x""")", {R"(x")"}},
        {"doubled quote before a blank keeps quoting", R"("a"" b")", {R"(a" b)"}},
        {"closing quote then trailing blanks", R"("a"   )", {"a"}},
        {"tab is a path character", "a.bmp\tb.bmp", {"a.bmp\tb.bmp"}},
        {"tab inside quotes", "\"a\tb\"", {"a\tb"}},
        {"multibyte text passes unchanged", "\"写真 1.bmp\" 絵.bmp", {"写真 1.bmp", "絵.bmp"}},
        {"blanks only", "     ", {}},
        {"empty text", "", {}},
        // A lone quote has no outer pair to take off, so it stays a one-character path.
        {"single quote alone", R"(")", {R"(")"}},
        {"single quote after a blank", R"(a.bmp ")", {"a.bmp", R"(")"}},
        {"quote before trailing blanks opens a quoted path", R"( "  )", {R"("  )"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SplitCommandLine(row.text), row.expected) << row.name;
}

// After a closing quote only a blank or the end of the text may follow. One bad path drops the
// good ones too: first.bmp and last.bmp are lost with "a"b. A tab counts as more text because it
// does not separate, and in "a""b"c it is the quote after b that closes. The result equals that of
// an empty text, so the return value alone does not tell the two apart.
TEST(SplitCommandLineTest, QuotedPathGluedToMoreTextRejectsTheWholeText)
{
    const char* texts[] = {
        R"("a"b)",
        R"(first.bmp "a"b last.bmp)",
        R"("a b"c.bmp)",
        "\"a\"\tb",
        R"("a""b"c)",
    };
    for (const char* text : texts)
        EXPECT_EQ(SplitCommandLine(text), Paths{}) << text;
}

// Arguments arrive already split, so quotes, blanks and empty strings must pass through untouched,
// unlike in SplitCommandLine.
TEST(PathsFromArgumentsTest, EachArgumentAfterTheProgramIsOnePathAsGiven)
{
    const char* argv[] = {"/usr/bin/pirokel", "a b.bmp", R"("quoted".bmp)", "", "  padded  ", "写真.bmp", "x\ty", nullptr};
    // The count of 7 covers the program name and six paths but not the closing null pointer.
    EXPECT_EQ(PathsFromArguments(7, argv), (Paths{"a b.bmp", R"("quoted".bmp)", "", "  padded  ", "写真.bmp", "x\ty"}));
    // The array still holds paths here, so the count alone must decide. A count of 0 has not even
    // a program name to skip.
    EXPECT_EQ(PathsFromArguments(1, argv), Paths{});
    EXPECT_EQ(PathsFromArguments(0, argv), Paths{});
}

// The match is exact in case, length and trailing blanks, and any second argument turns the
// request off, whichever side it stands on.
TEST(InformationRequestTest, OnlyTheSoleArgumentAsksForTheUsageOrTheVersion)
{
    struct Row {
        Paths paths;
        std::optional<InformationRequest> expected;
    };
    const Row rows[] = {
        {{"--help"}, InformationRequest::Help},
        {{"-h"}, InformationRequest::Help},
        {{"--version"}, InformationRequest::Version},
        {{}, std::nullopt},
        {{"--help", "a.bmp"}, std::nullopt},
        {{"a.bmp", "--version"}, std::nullopt},
        {{"--HELP"}, std::nullopt},
        {{"-help"}, std::nullopt},
        {{"--help "}, std::nullopt},
        {{"-v"}, std::nullopt},
    };
    for (const Row& row : rows) {
        // The empty row needs its own name, since paths[0] does not exist there.
        const std::string name = row.paths.empty() ? "(none)" : row.paths[0] + (row.paths.size() > 1 ? " ..." : "");
        EXPECT_EQ(InformationRequested(row.paths), row.expected) << name;
    }
}

// The text holds a Japanese part followed by an English one, and the two platforms share most
// checks but differ in the display status and the advice on double quotes.
TEST(InformationRequestTest, UsageNamesTheSettingsFileAndEachProgramsWayWithPaths)
{
    const std::string forLinux = HelpText(ProgramPlatform::Linux, "/opt/pirokel/pirokel.ini");
    const std::string forWindows = HelpText(ProgramPlatform::Windows, "C:\\Tools\\pirokel.ini");
    const std::size_t english = forLinux.find("Usage: pirokel");
    // Stops the test here, because a later find that starts at npos would fail whatever the text
    // says.
    ASSERT_NE(english, std::string::npos);
    EXPECT_TRUE(forLinux.starts_with("使い方: pirokel")) << "Japanese first, then English";
    EXPECT_NE(forLinux.find("設定ファイル: /opt/pirokel/pirokel.ini\n"), std::string::npos);
    EXPECT_NE(forLinux.find("Settings file: /opt/pirokel/pirokel.ini\n", english), std::string::npos);
    EXPECT_NE(forWindows.find("Settings file: C:\\Tools\\pirokel.ini\n"), std::string::npos);
    EXPECT_NE(forLinux.find("\n  2  no paths, and no display"), std::string::npos);
    EXPECT_EQ(forWindows.find("no display"), std::string::npos) << "the Windows program always has its screen";
    for (const std::string& text : {forLinux, forWindows}) {
        EXPECT_NE(text.find("\n  2  an unknown option"), std::string::npos) << "both refuse a bad option with status 2";
        // The line break before the last item ties the bare -- to the start of a line; otherwise
        // it could match inside other text.
        for (const char* option : {"--colours=N", "--colors=N", "-c N", "--overwrite", "--append", "--palette=histogram|quality",
                                   "--dither=none|diffusion|ordered", "--no-window", "\n  --  "})
            EXPECT_NE(text.find(option, english), std::string::npos) << option << " is listed in English";
    }
    EXPECT_NE(forWindows.find("double quotes"), std::string::npos);
    EXPECT_EQ(forLinux.find("double quotes"), std::string::npos);
    // Compares the whole text with its line break, so a new version number has to be entered here
    // as well.
    EXPECT_EQ(VersionText(), "pirokel 2.0.0\n");
}

// Reads the bytes unchanged, without line-end conversion. A file that cannot be opened gives an
// empty string, which the caller's assertions turn into a failure.
std::string FileText(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The lines of text from the one that starts with from up to the one that
// starts with to, the line break before that one included.
std::string Between(const std::string& text, const std::string& from, const std::string& to)
{
    // The added line break accepts a heading only at the start of a line, so one on the very first
    // line of the text is not found.
    const std::size_t begin = text.find("\n" + from);
    const std::size_t end = text.find("\n" + to, begin + 1);
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    // The result keeps the line break at both ends: from A to C in "x\nA\nb\nC" it is "\nA\nb\n".
    // The option test needs the last one, as it looks for lines together with their ending.
    return text.substr(begin, end + 1 - begin);
}

// Walks optionGroups itself, so a new group or caption fails here until all three texts describe
// it.
TEST(InformationRequestTest, EveryOptionRowIsListedInTheUsageTheManualPageAndTheWindowsReadme)
{
    const std::string usage = HelpText(ProgramPlatform::Linux, "pirokel.ini");
    const std::string japanese = Between(usage, "設定ファイルの項目", "終了ステータス:");
    const std::string english = Between(usage, "Its options", "Exit status:");
    const std::string manual = FileText(PIROKEL_MANUAL_PAGE);
    const std::string windowsReadme = FileText(PIROKEL_WINDOWS_README);
    const std::string manualOptions = Between(manual, ".SH OPTIONS", ".SH EXIT STATUS");
    const std::string manualFiles = Between(manual, ".SH FILES", ".SH ENVIRONMENT");
    // An empty section means an unreadable file or a renamed heading; stopping here reports that
    // once instead of for every option.
    ASSERT_FALSE(manualOptions.empty()) << PIROKEL_MANUAL_PAGE;
    ASSERT_FALSE(manualFiles.empty()) << PIROKEL_MANUAL_PAGE;
    ASSERT_FALSE(windowsReadme.empty()) << PIROKEL_WINDOWS_README;

    for (const OptionGroupRow& row : optionGroups) {
        // The blank after the key keeps it from matching a longer key that begins the same way.
        std::string line = "[";
        line += row.section;
        line += "] ";
        line += row.key;
        line += " ";
        std::string items;
        // Builds the list as the help text prints it: captions A and B give " 0 A / 1 B".
        // Searching for it between the colon and a line break also fails when the text lists an
        // item too many or in another order.
        for (int item = 0; item < row.ItemCount(); ++item) {
            items += item == 0 ? " " : " / ";
            items += std::to_string(item);
            items += " ";
            items += row.captions[static_cast<std::size_t>(item)];
        }
        EXPECT_NE(japanese.find(std::string(row.menuCaption) + ":" + items + "\n"), std::string::npos) << row.key << "\n" << japanese;
        EXPECT_NE(english.find(std::string(row.summary) + ":" + items + "\n"), std::string::npos) << row.key << "\n" << english;
        EXPECT_NE(japanese.find(line), std::string::npos) << row.key;
        EXPECT_NE(english.find(line), std::string::npos) << row.key;

        // The manual page names the key with its section's other keys, and
        // each caption beside the key.
        EXPECT_NE(manualFiles.find(std::string(row.key)), std::string::npos) << row.key;
        // In manual page source, .BR sets its arguments alternately in bold and roman type, so
        // this finds the key where it opens its own entry rather than in running text.
        EXPECT_NE(manualOptions.find(".BR " + std::string(row.key) + " :"), std::string::npos) << row.key;
        // The Windows program's read-me shows the menu as it stands.
        EXPECT_NE(windowsReadme.find(std::string(row.menuCaption)), std::string::npos) << row.key;
        for (int item = 0; item < row.ItemCount(); ++item) {
            const std::string caption(row.captions[static_cast<std::size_t>(item)]);
            EXPECT_NE(manualOptions.find(caption), std::string::npos) << row.key << " item " << item;
            EXPECT_NE(windowsReadme.find(caption), std::string::npos) << row.key << " item " << item;
        }
    }
}

}  // namespace
}  // namespace pirokel
