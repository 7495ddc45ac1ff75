// The argument text is what follows the program's own path in the command
// line; SplitCommandLine then cuts it into paths.
#include "shell/win32/ArgumentText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pirokel {
namespace {

// One row: a whole command line and the argument text expected from it, where nullopt means that
// there is none, as opposed to an empty text.
struct ArgumentCase {
    const char* name;
    std::wstring commandLine;
    std::optional<std::wstring> argumentText;
};

TEST(ArgumentTextTest, LeavesOutTheProgramsOwnPathAndOneSeparator)
{
    // Only one separator is dropped: of the three blanks after the program in the fourth row, two
    // remain. A closing quote ends a quoted program even with no blank after it.
    const ArgumentCase cases[] = {
        {"bare program only", L"pirokel.exe", std::nullopt},
        {"quoted program only", L"\"C:\\My Tools\\pirokel.exe\"", std::nullopt},
        {"one blank after the program only separates", L"\"C:\\Tools\\pirokel.exe\" ", std::nullopt},
        {"more blanks are an argument text of blanks", L"pirokel.exe   ", L"  "},
        {"bare program and one path", L"C:\\Tools\\pirokel.exe a.bmp", L"a.bmp"},
        {"quoted program holding blanks", L"\"C:\\My Tools\\pirokel.exe\" a.bmp b.bmp", L"a.bmp b.bmp"},
        {"a tab ends a bare program path", L"pirokel.exe\ta.bmp", L"a.bmp"},
        {"quotes of the arguments stay for the splitter", L"pirokel.exe  \"C:\\My Pictures\\a.bmp\" b.bmp ",
         L" \"C:\\My Pictures\\a.bmp\" b.bmp "},
        {"a quoted program glued to its argument", L"\"pirokel.exe\"a.bmp", L"a.bmp"},
        {"an unclosed quoted program takes the whole line", L"\"pirokel.exe a.bmp", std::nullopt},
    };
    for (const ArgumentCase& row : cases) {
        const auto text = ArgumentText(row.commandLine);
        EXPECT_EQ(text.has_value(), row.argumentText.has_value()) << row.name;
        // Both must hold a value before they are dereferenced; where only one does, the check
        // above has already failed the row and the loop goes on.
        if (text && row.argumentText) {
            EXPECT_EQ(std::wstring(*text), *row.argumentText) << row.name;
        }
    }
}

}  // namespace
}  // namespace pirokel
