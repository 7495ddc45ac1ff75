#include "shell/Settings.h"

#include "tests/support/TemporaryDirectory.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/SettingsTexts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace pirokel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using test::ReadBytes;
using test::WriteBytes;

class SettingsTest : public testing::Test {
protected:
    test::TemporaryDirectory m_directory;
    fs::path m_executable = m_directory / "pirokel";
    fs::path m_file = m_directory / "pirokel.ini";
    IniSettings m_settings{[this] { return m_executable; }};
};

TEST(SettingsFilePathTest, IsTheExecutablesDirectoryAndBaseNameWithIni)
{
    struct Row {
        const char* executable;
        const char* expected;
    };
    const Row rows[] = {
        {"/opt/tools/pirokel", "/opt/tools/pirokel.ini"},
        {"/pirokel", "/pirokel.ini"},
        {"/opt/tools/pirokel.exe", "/opt/tools/pirokel.ini"},
        {"/opt/tools/pirokel.v2.exe", "/opt/tools/pirokel.v2.ini"},
        {"/opt/my tools/ピロケル", "/opt/my tools/ピロケル.ini"},
        {"pirokel", "pirokel.ini"},
        {"/opt/tools/", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        const IniSettings settings([&] { return fs::path(row.executable); });
        EXPECT_EQ(settings.FilePath().string(), row.expected) << row.executable;
    }
}

#ifdef __linux__
TEST(SettingsFilePathTest, RunningExecutableIsThisProgram)
{
    const fs::path executable = RunningExecutablePath();
    EXPECT_TRUE(executable.is_absolute());
    EXPECT_TRUE(fs::equivalent(executable, "/proc/self/exe"));
}
#endif

TEST_F(SettingsTest, PathIsAskedAnewOnEveryCall)
{
    m_settings.WriteSetting("Option", "Transcolor", "1");
    m_executable = m_directory / "other.exe";
    m_settings.WriteSetting("Option", "Transcolor", "0");
    EXPECT_EQ(ReadBytes(m_file), "[Option]\nTranscolor=1\n");
    EXPECT_EQ(ReadBytes(m_directory / "other.ini"), "[Option]\nTranscolor=0\n");
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "0");
    m_executable = m_directory / "pirokel";
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "1");
}

TEST_F(SettingsTest, EditsMadeToTheFileAreSeenByTheNextRead)
{
    m_settings.WriteSetting("Option", "Transcolor", "0");
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "0");
    WriteBytes(m_file, "[option]\ntranscolor=1\n");
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "1");
    fs::remove(m_file);
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "");
}

TEST_F(SettingsTest, FirstStartCreatesTheFileAndClosingAddsTheLocation)
{
    for (const char* key : {"Transcolor", "FileName", "FileInf"}) {
        EXPECT_EQ(m_settings.ReadSetting("Option", key), "");
        m_settings.WriteSetting("Option", key, "0");
    }
    m_settings.WriteSetting("Location", "Left", "1500");
    m_settings.WriteSetting("Location", "Top", "-75.5");
    EXPECT_EQ(ReadBytes(m_file), "[Option]\nTranscolor=0\nFileName=0\nFileInf=0\n[Location]\nLeft=1500\nTop=-75.5\n");
    EXPECT_EQ(m_settings.ReadSetting("Location", "Top"), "-75.5");
}

TEST_F(SettingsTest, ValuesAreCutTo510BytesAndThenTrimmed)
{
    struct Row {
        const char* name;
        std::string stored;
        std::string expected;
    };
    const Row rows[] = {
        {"510 bytes read back whole", std::string(510, 'x'), std::string(510, 'x')},
        {"511 bytes lose the last", std::string(511, 'x'), std::string(510, 'x')},
        {"a long value keeps its first 510", std::string(509, 'x') + "yz" + std::string(100, 'w'),
            std::string(509, 'x') + "y"},
        {"blanks at the cut go with the trim", std::string(505, 'x') + "        end", std::string(505, 'x')},
        {"only blanks are trimmed, a tab at the cut stays", std::string(509, 'x') + "\tend",
            std::string(509, 'x') + "\t"},
        {"multibyte text is cut by bytes", std::string(509, 'x') + "写", std::string(509, 'x') + "\xe5"},
    };
    for (const Row& row : rows) {
        WriteBytes(m_file, "[Option]\nValue=" + row.stored + "\n");
        EXPECT_EQ(m_settings.ReadSetting("Option", "Value"), row.expected) << row.name;
    }
}

TEST_F(SettingsTest, ValuesReadWithoutSurroundingBlanks)
{
    struct Row {
        const char* name;
        std::string line;
        std::string expected;
    };
    const Row rows[] = {
        {"blanks around", "Left=   1200   ", "1200"},
        {"blanks inside stay", "Left= 12 00 ", "12 00"},
        {"blanks only read as empty", "Left=     ", ""},
        {"empty", "Left=", ""},
        {"a NUL byte ends the value", "Left=12\0 34"s, "12"},
        {"a value starting with NUL reads as empty", "Left=  \0 5"s, ""},
    };
    for (const Row& row : rows) {
        WriteBytes(m_file, "[Location]\n" + row.line + "\n");
        EXPECT_EQ(m_settings.ReadSetting("Location", "Left"), row.expected) << row.name;
    }
}

TEST_F(SettingsTest, ReadsQuotedValuesAndByteOrderMarksAsTheWindowsBuildDoes)
{
    for (const test::SettingsText& row : test::settingsTexts) {
        WriteBytes(m_file, row.fileText);
        EXPECT_EQ(m_settings.ReadSetting(row.section, row.key), row.expected) << row.name;
    }
}

TEST_F(SettingsTest, UnusableFileGivesEmptyValuesAndWritesAreLost)
{
    m_executable = m_directory / "missing" / "pirokel";
    m_settings.WriteSetting("Option", "Transcolor", "1");
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "");
    EXPECT_FALSE(fs::exists(m_directory / "missing"));

    m_executable = m_directory / "pirokel";
    fs::create_directory(m_file);
    m_settings.WriteSetting("Option", "Transcolor", "1");
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "");
    EXPECT_TRUE(fs::is_directory(m_file));
}

}  // namespace
}  // namespace pirokel
