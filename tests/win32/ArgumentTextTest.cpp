// The argument text is what follows the program's own path in the command
// line; SplitCommandLine then cuts it into paths.
#include "shell/win32/ArgumentText.h"

#include <gtest/gtest.h>

#include <string>

namespace pirokel {
namespace {

struct ArgumentCase {
    const char* name;
    std::wstring commandLine;
    std::wstring argumentText;
};

TEST(ArgumentTextTest, LeavesOutTheProgramsOwnPath)
{
    const ArgumentCase cases[] = {
        {"bare program only", L"pirokel.exe", L""},
        {"quoted program only", L"\"C:\\My Tools\\pirokel.exe\"", L""},
        {"blanks after the program only separate", L"pirokel.exe   ", L""},
        {"bare program and one path", L"C:\\Tools\\pirokel.exe a.bmp", L"a.bmp"},
        {"quoted program holding blanks", L"\"C:\\My Tools\\pirokel.exe\" a.bmp b.bmp", L"a.bmp b.bmp"},
        {"a tab ends a bare program path", L"pirokel.exe\ta.bmp", L"a.bmp"},
        {"quotes of the arguments stay for the splitter", L"pirokel.exe  \"C:\\My Pictures\\a.bmp\" b.bmp ",
         L"\"C:\\My Pictures\\a.bmp\" b.bmp "},
        {"a quoted program glued to its argument", L"\"pirokel.exe\"a.bmp", L"a.bmp"},
        {"an unclosed quoted program takes the whole line", L"\"pirokel.exe a.bmp", L""},
    };
    for (const ArgumentCase& row : cases)
        EXPECT_EQ(ArgumentText(row.commandLine), row.argumentText) << row.name;
}

}  // namespace
}  // namespace pirokel
