/*
 * Checks how IniSettings locates, reads and writes its .ini file, by running it on real files in
 * temporary directories. One fixture stands for a copy that keeps its settings beside the
 * executable, the other for a copy in the installed folder, whose settings go under
 * XDG_CONFIG_HOME or the home folder's .config. Both give IniSettings a function that returns the
 * executable's path, so a test moves the program by assigning m_executable. The tests also write
 * and read the files directly, so that stored bytes are compared exactly and not just through
 * IniSettings itself.
 */
#include "shell/settings/IniSettings.h"

#include "tests/support/TemporaryDirectory.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/SettingsTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#ifdef __linux__
#include <pwd.h>
#include <unistd.h>
#endif

namespace pirokel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using test::ReadBytes;
using test::WriteBytes;

// Members are initialised in the order they are declared: the directory has to exist before the
// two paths are built from it, and it is destroyed after them.
class SettingsTest : public testing::Test {
protected:
    test::TemporaryDirectory m_directory;
    fs::path m_executable = m_directory / "pirokel";
    fs::path m_file = m_directory / "pirokel.ini";
    // The function captures the fixture and not the path, so an assignment to m_executable in a
    // test counts from the next call on.
    IniSettings m_settings{[this] { return m_executable; }};
};

TEST(SettingsFilePathTest, IsTheExecutablesDirectoryAndBaseNameWithIni)
{
    struct Row {
        const char* executable;
        const char* expected;
    };
    // Just the last extension gives way to .ini, so pirokel.v2.exe keeps its ".v2". A path that
    // ends in a separator has no file name to build on and yields an empty path, as does an empty
    // one.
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
        // The function refers to the loop's row, which is fine because the settings object lives
        // no longer than one turn of the loop.
        const IniSettings settings([&] { return fs::path(row.executable); });
        EXPECT_EQ(settings.FilePath().string(), row.expected) << row.executable;
    }
}

#ifdef __linux__
TEST(SettingsFilePathTest, RunningExecutableIsThisProgram)
{
    const fs::path executable = RunningExecutablePath();
    EXPECT_TRUE(executable.is_absolute());
    // Compares the files themselves and not their spelling: /proc/self/exe is a link, and
    // fs::equivalent follows it to the program being run.
    EXPECT_TRUE(fs::equivalent(executable, "/proc/self/exe"));
}
#endif

// Moves the executable between two writes, so each value must land in the file that belongs to the
// path of that moment.
TEST_F(SettingsTest, PathIsAskedAnewOnEveryCall)
{
    m_settings.WriteSetting("Option", "Transcolor", "1");
    m_executable = m_directory / "other.exe";
    m_settings.WriteSetting("Option", "Transcolor", "0");
    EXPECT_EQ(ReadBytes(m_file), "[Option]\nTranscolor=1\n");
    EXPECT_EQ(ReadBytes(m_directory / "other.ini"), "[Option]\nTranscolor=0\n");
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "0");
    // Going back to the first path must bring back "1". A value remembered from other.ini would
    // show here as "0".
    m_executable = m_directory / "pirokel";
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "1");
}

TEST_F(SettingsTest, EditsMadeToTheFileAreSeenByTheNextRead)
{
    m_settings.WriteSetting("Option", "Transcolor", "0");
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "0");
    // This write goes past m_settings, so a cached "0" would be caught. The lower-case names also
    // show that sections and keys are matched without regard to case.
    WriteBytes(m_file, "[option]\ntranscolor=1\n");
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "1");
    fs::remove(m_file);
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "");
}

TEST_F(SettingsTest, FirstStartCreatesTheFileAndClosingAddsTheLocation)
{
    // The read comes first in each round: at "Transcolor" there is no file yet, at the later keys
    // the file exists but the key does not, and both cases read as empty.
    for (const char* key : {"Transcolor", "FileName", "FileInf"}) {
        EXPECT_EQ(m_settings.ReadSetting("Option", key), "");
        m_settings.WriteSetting("Option", key, "0");
    }
    m_settings.WriteSetting("Location", "Left", "1500");
    m_settings.WriteSetting("Location", "Top", "-75.5");
    // Keys stand in the order they were written, and the new section is appended after the old one
    // with no blank line between them.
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
    // The order of cutting and trimming matters in the fourth row: the cut at 510 keeps 505
    // letters and five blanks, and the trim then removes the blanks. Trimming first would find
    // "end" behind the blanks and leave them in the result. In the last row the character takes
    // three bytes in UTF-8, and just its first, 0xE5, fits as byte 510.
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
    // The rows with a NUL byte need the s suffix: it builds the string from the literal's full
    // length, while a plain literal would be converted only up to the NUL and the bytes after it
    // would never reach the file.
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
    // The same table is run again on the per-user file further down, so a row added to it is
    // checked at both places.
    for (const test::SettingsText& row : test::settingsTexts) {
        WriteBytes(m_file, row.fileText);
        EXPECT_EQ(m_settings.ReadSetting(row.section, row.key), row.expected) << row.name;
    }
}

TEST_F(SettingsTest, UnusableFileGivesEmptyValuesAndWritesAreLost)
{
    // First case: the folder of the executable does not exist. The write must not create it,
    // unlike the per-user case, where missing folders are made.
    m_executable = m_directory / "missing" / "pirokel";
    m_settings.WriteSetting("Option", "Transcolor", "1");
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "");
    EXPECT_FALSE(fs::exists(m_directory / "missing"));

    m_executable = m_directory / "pirokel";
    // Second case: a directory occupies the file's own path. Neither the write nor the read may
    // throw, and the directory must still be there afterwards.
    fs::create_directory(m_file);
    m_settings.WriteSetting("Option", "Transcolor", "1");
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "");
    EXPECT_TRUE(fs::is_directory(m_file));
}

// An environment variable set, or unset, for one test, and put back after it.
class ScopedVariable {
public:
    // The old value is copied into a string before Set runs, because the pointer from getenv may
    // no longer be valid once the environment is changed.
    ScopedVariable(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        Set(value);
    }
    // If the variable did not exist before, m_old is empty and Set removes it again instead of
    // leaving an empty value behind.
    ~ScopedVariable() { Set(m_old); }
    // Copying is barred because a copy's destructor would put the old value back while the first
    // object is still in use.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    void Set(const std::optional<std::string>& value) const
    {
        // An empty string and no value are different cases: the first sets the variable to
        // nothing, the second removes it. The 1 lets setenv replace a value that is already there.
        if (value)
            setenv(m_name, value->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Just the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// A copy run from the folder the program is installed in, here a stand-in
// for it in a temporary directory.
class InstalledCopySettingsTest : public testing::Test {
protected:
    // Runs after the members are built, so the variables already point into the temporary
    // directory when the folders are made.
    void SetUp() override
    {
        fs::create_directories(m_installed);
        fs::create_directories(m_home);
    }

    // Declared first because the paths below are built from it. Destruction runs the other way, so
    // the environment is put back before the directory object goes.
    test::TemporaryDirectory m_directory;
    fs::path m_installed = m_directory / "usr" / "bin";
    fs::path m_home = m_directory / "home";
    fs::path m_executable = m_installed / "pirokel";
    // HOME leads into the temporary directory and XDG_CONFIG_HOME is removed, so that the tests do
    // not depend on the environment of the person running them, nor write to that person's
    // settings.
    ScopedVariable m_homeVariable{"HOME", m_home.string()};
    ScopedVariable m_configVariable{"XDG_CONFIG_HOME", std::nullopt};
    IniSettings m_settings{[this] { return m_executable; }, m_installed};
};

#ifdef __linux__
TEST(InstalledProgramFolderTest, IsTheBuildsAbsoluteBinFolderAndThisTestIsNotInIt)
{
    EXPECT_TRUE(InstalledProgramFolder().is_absolute()) << InstalledProgramFolder();
    const fs::path executable = RunningExecutablePath();
    // A default-made IniSettings uses the real executable and the real installed folder. As the
    // test program runs from elsewhere, the expected file lies beside it.
    EXPECT_EQ(IniSettings().FilePath(), executable.parent_path() / (executable.stem().string() + ".ini"));
}
#endif

TEST_F(InstalledCopySettingsTest, FileIsPerUserOnlyForTheInstalledFolder)
{
    // A second way into the installed folder, for the row that reaches it through a link;
    // comparing the paths as text would take that copy for one elsewhere.
    fs::create_directory_symlink(m_installed, m_directory / "bin");
    const fs::path xdg = m_directory / "xdg";
    const fs::path perUser = xdg / "pirokel" / "pirokel.ini";
    const fs::path inHome = m_home / ".config" / "pirokel" / "pirokel.ini";
    struct Row {
        const char* name;
        std::optional<std::string> configHome;
        fs::path executable;
        fs::path expected;
    };
    // The copy's own folder has to be the installed one; a folder below it does not count. The
    // per-user file is called pirokel.ini even for pirokel-old, whereas beside the executable the
    // name follows the program.
    const Row rows[] = {
        {"XDG_CONFIG_HOME names the folder", xdg.string(), m_executable, perUser},
        {"XDG_CONFIG_HOME with a separator at its end", xdg.string() + "/", m_executable, perUser},
        {"XDG_CONFIG_HOME unset: ~/.config", std::nullopt, m_executable, inHome},
        {"XDG_CONFIG_HOME empty: ~/.config", "", m_executable, inHome},
        {"XDG_CONFIG_HOME not absolute: ~/.config", "xdg", m_executable, inHome},
        {"another name in the installed folder", xdg.string(), m_installed / "pirokel-old", perUser},
        {"the installed folder through a link", xdg.string(), m_directory / "bin" / "pirokel", perUser},
        {"a copy in a folder below it keeps its file beside it", xdg.string(), m_installed / "old" / "pirokel",
            m_installed / "old" / "pirokel.ini"},
        {"a copy elsewhere keeps its file beside it", xdg.string(), m_directory / "pirokel", m_directory / "pirokel.ini"},
    };
    for (const Row& row : rows) {
        // Set leaves the remembered old value alone, so however many rows run, the destructor
        // still restores what was there before the test.
        m_configVariable.Set(row.configHome);
        m_executable = row.executable;
        EXPECT_EQ(m_settings.FilePath(), row.expected) << row.name;
    }
}

#ifdef __linux__
TEST_F(InstalledCopySettingsTest, WithoutAnAbsoluteHomeTheAccountsHomeFolderServes)
{
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const fs::path expected = fs::path(account->pw_dir) / ".config" / "pirokel" / "pirokel.ini";
    // Covers HOME missing and HOME relative. Just the path is asked for and nothing is written, so
    // the account's real home folder stays untouched.
    for (const std::optional<std::string>& home : {std::optional<std::string>(), std::optional<std::string>("home")}) {
        m_homeVariable.Set(home);
        EXPECT_EQ(m_settings.FilePath(), expected) << home.value_or("unset");
    }
}
#endif

TEST_F(InstalledCopySettingsTest, FirstWriteMakesTheMissingFoldersForTheirOwnerAlone)
{
    const fs::path configuration = m_home / ".config";
    fs::create_directory(configuration);
    // Mode 0755, deliberately wider than what new folders get, so that a change to the existing
    // folder would be noticed.
    fs::permissions(configuration, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
        | fs::perms::others_read | fs::perms::others_exec);
    const fs::perms before = fs::status(configuration).permissions();

    m_settings.WriteSetting("Option", "Transcolor", "0");
    m_settings.WriteSetting("Option", "FileName", "1");
    EXPECT_EQ(ReadBytes(configuration / "pirokel" / "pirokel.ini"), "[Option]\nTranscolor=0\nFileName=1\n");
    EXPECT_EQ(fs::status(configuration / "pirokel").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(configuration).permissions(), before) << "a folder already there keeps its mode";
    EXPECT_EQ(m_settings.ReadSetting("Option", "FileName"), "1");
    EXPECT_TRUE(fs::is_empty(m_installed)) << "nothing is written beside the installed copy";

    const fs::path deeper = m_directory / "a" / "b";
    // Laid over the fixture's own variable for the rest of this test. It is destroyed first,
    // putting back the unset state, and the fixture then restores the original value.
    ScopedVariable configHome("XDG_CONFIG_HOME", deeper.string());
    m_settings.WriteSetting("Location", "Left", "1500");
    EXPECT_EQ(ReadBytes(deeper / "pirokel" / "pirokel.ini"), "[Location]\nLeft=1500\n");
    // Neither "a" nor "b" existed, so the mode 0700 has to hold for each folder made on the way
    // and not just for the last one.
    for (const fs::path& folder : {m_directory / "a", deeper, deeper / "pirokel"})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
}

TEST_F(InstalledCopySettingsTest, ThePerUserFileReadsAsAnyOther)
{
    const fs::path file = m_home / ".config" / "pirokel" / "pirokel.ini";
    // The folders are made by hand because the file is written directly, without a WriteSetting
    // call to create them.
    fs::create_directories(file.parent_path());
    for (const test::SettingsText& row : test::settingsTexts) {
        WriteBytes(file, row.fileText);
        EXPECT_EQ(m_settings.ReadSetting(row.section, row.key), row.expected) << row.name;
    }
    WriteBytes(file, "[Location]\nLeft=   1200   \n");
    EXPECT_EQ(m_settings.ReadSetting("location", "LEFT"), "1200");
}

TEST_F(InstalledCopySettingsTest, WriteIsLostQuietlyWhereNoFolderCanBeMade)
{
    WriteBytes(m_directory / "file", "text");
    // The configured folder would lie below a regular file, so it cannot be created, whatever
    // rights the user has. The write must neither throw, change that file, nor fall back to the
    // installed folder.
    ScopedVariable configHome("XDG_CONFIG_HOME", (m_directory / "file" / "sub").string());
    m_settings.WriteSetting("Option", "Transcolor", "1");
    EXPECT_EQ(m_settings.ReadSetting("Option", "Transcolor"), "");
    EXPECT_EQ(ReadBytes(m_directory / "file"), "text");
    EXPECT_TRUE(fs::is_empty(m_installed));
}

}  // namespace
}  // namespace pirokel
