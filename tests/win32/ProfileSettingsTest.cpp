// The settings store over the system's profile functions: the file beside the
// executable, trimmed values, the 510-character cut, and Japanese text going
// through the ANSI code page (932 under the tests' Japanese locale) while the
// file's path is taken as it is, whatever characters its folders have.
#include "WindowsTestSupport.h"

#include "shell/win32/ProfileSettings.h"
#include "shell/win32/TextEncoding.h"
#include "tests/support/SettingsTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace pirokel {
namespace {

using test::ReadFileText;
using test::WindowsTemporaryDirectory;
using test::WriteFileText;

// Gives each test an empty directory and a store that takes the executable to be pirokel.exe in
// it; no such executable is created.
class ProfileSettingsTest : public testing::Test {
protected:
    WindowsTemporaryDirectory directory;
    // The lambda uses directory, which is declared first and so is built before settings and
    // destroyed after it.
    ProfileSettings settings{[this] { return directory / "pirokel.exe"; }};
};

TEST_F(ProfileSettingsTest, TheFileLiesBesideTheExecutableUnderItsBaseName)
{
    EXPECT_EQ(settings.FilePath(), (directory / "pirokel.ini").wstring());
    ProfileSettings inRoot([] { return std::filesystem::path(L"C:\\pirokel.exe"); });
    EXPECT_EQ(inRoot.FilePath(), L"C:\\pirokel.ini");
    // Only the last extension is replaced, so the dot inside disc.tool stays.
    ProfileSettings renamed([] { return std::filesystem::path(L"D:\\Tools\\disc.tool.exe"); });
    EXPECT_EQ(renamed.FilePath(), L"D:\\Tools\\disc.tool.ini");
}

TEST_F(ProfileSettingsTest, MissingFileSectionOrKeyReadsEmpty)
{
    EXPECT_EQ(settings.ReadSetting("Option", "Transcolor"), "");
    // Reading a setting must not create the file.
    EXPECT_FALSE(std::filesystem::exists(directory / "pirokel.ini"));
    // With one key written, the next reads cover a missing key in a present section, then a
    // missing section.
    settings.WriteSetting("Option", "FileName", "1");
    EXPECT_EQ(settings.ReadSetting("Option", "Transcolor"), "");
    EXPECT_EQ(settings.ReadSetting("Location", "FileName"), "");
    EXPECT_EQ(settings.ReadSetting("Option", "FileName"), "1");
}

TEST_F(ProfileSettingsTest, WritesGoToTheFileAtOnceAndEditsByHandAreSeen)
{
    settings.WriteSetting("Location", "Left", "1500");
    settings.WriteSetting("Location", "Top", "3000");
    // The file is read directly, not through the store, so a value that was merely held in memory
    // would fail here.
    const std::string text = ReadFileText(directory / "pirokel.ini");
    EXPECT_NE(text.find("[Location]"), std::string::npos) << text;
    EXPECT_NE(text.find("Left=1500"), std::string::npos) << text;
    EXPECT_NE(text.find("Top=3000"), std::string::npos) << text;

    // This replaces the whole file, so Left is gone from it; reading 1500 afterwards would mean
    // that the store kept an old copy.
    WriteFileText(directory / "pirokel.ini", "[Option]\r\nTranscolor=1\r\n");
    EXPECT_EQ(settings.ReadSetting("Option", "Transcolor"), "1");
    EXPECT_EQ(settings.ReadSetting("Location", "Left"), "");
}

TEST_F(ProfileSettingsTest, BlanksAroundAValueAreTrimmed)
{
    // FileName holds nothing but blanks, so trimming leaves it empty.
    WriteFileText(directory / "pirokel.ini", "[Option]\r\nTranscolor=   1  \r\nFileName=    \r\n");
    EXPECT_EQ(settings.ReadSetting("Option", "Transcolor"), "1");
    EXPECT_EQ(settings.ReadSetting("Option", "FileName"), "");
}

TEST_F(ProfileSettingsTest, ReadsQuotedValuesAndByteOrderMarksAsTheLinuxBuildDoes)
{
    // Each row overwrites the same file and is read through the same store, so nothing may linger
    // from the row before.
    for (const test::SettingsText& row : test::settingsTexts) {
        WriteFileText(directory / "pirokel.ini", row.fileText);
        EXPECT_EQ(settings.ReadSetting(row.section, row.key), row.expected) << row.name;
    }
}

TEST_F(ProfileSettingsTest, ValuesAreCutTo510Characters)
{
    const std::string exactly510(510, '7');
    settings.WriteSetting("Option", "Long", exactly510);
    EXPECT_EQ(settings.ReadSetting("Option", "Long"), exactly510);
    // The text is now 512 characters long. Its last two differ from the sevens, so the comparison
    // shows that the end is cut off and the first 510 stay.
    settings.WriteSetting("Option", "Long", exactly510 + "89");
    EXPECT_EQ(settings.ReadSetting("Option", "Long"), exactly510);
}

TEST_F(ProfileSettingsTest, JapaneseTextCrossesInTheAnsiCodePage)
{
    // Under another code page the byte check below would fail whatever the store does, so the test
    // stops here.
    ASSERT_EQ(GetACP(), 932u) << "the tests run under a Japanese locale (LANG=ja_JP.UTF-8)";
    // The four characters take 12 bytes in UTF-8 and 8 in the file, two for each.
    settings.WriteSetting("Option", "Memo", "変換結果");
    // Shift_JIS bytes of 変換結果 in the file, the program's UTF-8 text when read.
    EXPECT_NE(ReadFileText(directory / "pirokel.ini").find("Memo=\x95\xcf\x8a\xb7\x8c\x8b\x89\xca"), std::string::npos);
    EXPECT_EQ(settings.ReadSetting("Option", "Memo"), "変換結果");
}

TEST_F(ProfileSettingsTest, JapaneseValuesAreCutTo510BytesOfTheCodePage)
{
    // 変 is two bytes in the code page: 300 of them are 600 bytes, of which
    // 510 bytes, 255 characters, come back, as from the file's bytes.
    std::string long300;
    for (int i = 0; i < 300; ++i)
        long300 += "変";
    settings.WriteSetting("Option", "Memo", long300);
    EXPECT_EQ(settings.ReadSetting("Option", "Memo"), long300.substr(0, 255 * std::string("変").size()));
}

TEST_F(ProfileSettingsTest, TheFileIsInTheExecutablesOwnFolderWhateverItsName)
{
    struct Row {
        const wchar_t* folder;
        const wchar_t* bestFit;  // where the code page's nearest characters lead; none when nothing fits
    };
    const Row rows[] = {
        {L"P\u00e9", L"Pe"},                 // é is not in the code page; best fit makes it e
        {L"Y\u00a5Z", L"Y\\Z"},             // ¥ shares its byte with the backslash
        {L"\ud55c\uae00", nullptr},          // Hangul, not in the code page at all
        {L"\U0001F600", nullptr},            // an emoji, a surrogate pair
    };
    for (const Row& row : rows) {
        const std::string name = Utf8FromWide(row.folder);
        const std::filesystem::path folder = directory / row.folder;
        std::filesystem::create_directories(folder);
        if (row.bestFit != nullptr) {
            std::filesystem::create_directories(directory / row.bestFit);
            WriteFileText(directory / row.bestFit / "pirokel.ini", "[Option]\r\nFileName=0\r\n");
        }
        ProfileSettings inFolder([&] { return folder / "pirokel.exe"; });
        EXPECT_EQ(inFolder.FilePath(), (folder / "pirokel.ini").wstring()) << name;
        EXPECT_EQ(inFolder.ReadSetting("Option", "FileName"), "") << name << ": nothing is read from another folder";
        inFolder.WriteSetting("Option", "FileName", "1");
        EXPECT_EQ(inFolder.ReadSetting("Option", "FileName"), "1") << name;
        EXPECT_NE(ReadFileText(folder / "pirokel.ini").find("FileName=1"), std::string::npos) << name;
        if (row.bestFit != nullptr) {
            EXPECT_EQ(ReadFileText(directory / row.bestFit / "pirokel.ini"), "[Option]\r\nFileName=0\r\n") << name;
        }
    }
}

}  // namespace
}  // namespace pirokel
