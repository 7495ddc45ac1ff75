/*
 * Checks reading and writing of the settings file by comparing results with exact bytes on disk.
 * Most tests put down a file, call the read or write function, and then look at the whole file, so
 * a change to a neighbouring line is caught as well as a wrong value. The later tests turn to the
 * file system: links, permissions, folders in the file's place and files left behind. Those that
 * depend on permissions or ownership do their reads and writes in a child and compare the texts it
 * hands back. Rows and tests that cannot be set up on a machine are recorded or skipped instead of
 * failing.
 */
#include "shell/settings/IniFile.h"

#include "tests/support/IsolatedChild.h"
#include "tests/support/TemporaryDirectory.h"

#include "tests/support/BmpBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace pirokel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using test::ReadBytes;
using test::WriteBytes;

// Counts the direct entries only and does not go into subfolders. Tests use it to notice a file
// left over from a write.
std::size_t EntryCount(const fs::path& directory)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

// Written by hand: a comment before the first section, a key outside any
// section, odd case, blanks around names and values, a line that is no key,
// a blank line and a comment after a section's last key, and a section that
// comes back later under another case.
const std::string handWritten =
    "; Pirokel settings\n"
    "Stray=5\n"
    "[location]\n"
    "  LEFT = 1200  \n"
    "Top=\t-30\n"
    "[ Option ]\n"
    "; chosen=colours\n"
    "transcolor = 1\n"
    "FileName=\n"
    "not a key line\n"
    "FileInf =  1 ; shown\n"
    "\n"
    "; other=tools\n"
    "[Other]\n"
    "Transcolor=9\n"
    "[Empty]\n"
    "; nothing yet\n"
    "[OPTION]\n"
    "Extra=7\n"
    "transcolor=3\n";

// Only the path is set here, and no file exists until a test makes one. The folder must be
// declared before m_file, whose initialiser uses it.
class IniFileTest : public testing::Test {
protected:
    test::TemporaryDirectory m_directory;
    fs::path m_file = m_directory / "pirokel.ini";
};

TEST_F(IniFileTest, ReadsAHandWrittenFileAsTheProfileFunctionsDo)
{
    WriteBytes(m_file, handWritten);
    struct Row {
        const char* name;
        const char* section;
        const char* key;
        const char* expected;
    };
    // Transcolor stands twice under Option in different cases, and the first one, 1, must win over
    // the later 3. In the FileInf row the semicolon is part of the value, because only a line that
    // starts with one is a comment.
    const Row rows[] = {
        {"blanks around key and value go", "Location", "Left", "1200"},
        {"names match in any case", "LOCATION", "left", "1200"},
        {"a tab before the value goes", "location", "Top", "-30"},
        {"blanks inside the brackets go", "Option", "Transcolor", "1"},
        {"blanks around the asked names go", " Option ", " FileInf ", "1 ; shown"},
        {"an empty value is not the default", "Option", "FileName", ""},
        {"a key of another section is not seen", "Option", "Missing", "default"},
        {"the same key in another section", "Other", "transcolor", "9"},
        {"a section met again adds its keys", "option", "extra", "7"},
        {"a comment holds no key", "Option", "; chosen", "default"},
        {"a line without equals holds no key", "Option", "not a key line", "default"},
        {"a key before any section belongs to none", "Location", "Stray", "default"},
        {"a missing section reads as the default", "Nothing", "Left", "default"},
    };
    // The default is a text that occurs nowhere in the file, so a key that is missing cannot be
    // confused with one whose value is empty.
    for (const Row& row : rows)
        EXPECT_EQ(ReadProfileString(m_file, row.section, row.key, "default", 512), row.expected) << row.name;
}

TEST_F(IniFileTest, ResultHoldsAtMostOneByteLessThanTheBuffer)
{
    WriteBytes(m_file, "[a]\nk=12345\n");
    // The size counts a closing zero byte as the profile functions do: 6 leaves room for all of
    // "12345", 5 cuts it to four bytes, and 1 leaves nothing. A size of 0 must also give an empty
    // text and not wrap round to a huge length.
    EXPECT_EQ(ReadProfileString(m_file, "a", "k", "", 6), "12345");
    EXPECT_EQ(ReadProfileString(m_file, "a", "k", "", 5), "1234");
    EXPECT_EQ(ReadProfileString(m_file, "a", "k", "", 1), "");
    EXPECT_EQ(ReadProfileString(m_file, "a", "k", "", 0), "");
    // The default is cut by the same rule as a value from the file.
    EXPECT_EQ(ReadProfileString(m_file, "a", "missing", "defaultText", 4), "def");
}

TEST_F(IniFileTest, MissingFileReadsAsTheDefault)
{
    EXPECT_EQ(ReadProfileString(m_file, "Option", "Transcolor", "d", 512), "d");
    EXPECT_EQ(ReadProfileString(m_file, "Option", "Transcolor", "", 512), "");
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLineAndKeepEverythingElse)
{
    WriteBytes(m_file, handWritten);
    // The writes build on one another, and the file is compared once after the last. The names are
    // given in other cases than the file's, and the file's own spelling of a key must survive.
    ASSERT_TRUE(WriteProfileString(m_file, "OPTION", "FILENAME", "1"));  // empty value replaced
    ASSERT_TRUE(WriteProfileString(m_file, "Location", "left", "15"));    // first line of the key rewritten
    ASSERT_TRUE(WriteProfileString(m_file, "option", "transcolor", "0")); // first occurrence only
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Colour", "x"));     // after the section's last key line
    ASSERT_TRUE(WriteProfileString(m_file, "Other", "Width", "64"));      // section at the end of its keys
    ASSERT_TRUE(WriteProfileString(m_file, "empty", "First", "1"));       // right after a header without keys
    ASSERT_TRUE(WriteProfileString(m_file, "New", "Key", "v"));           // section added at the end
    ASSERT_TRUE(WriteProfileString(m_file, "", "Stray", "6"));            // a key outside sections is no "[]" key

    // A rewritten line loses the blanks around its name and value, so "  LEFT = 1200  " becomes
    // "LEFT=15", while lines not written to keep theirs. Colour goes into the first Option
    // section, after FileInf and before the blank line, so the comment that follows stays with
    // [Other]. The writes with an empty section name leave the Stray at the top alone and make a
    // "[]" section at the end.
    EXPECT_EQ(ReadBytes(m_file),
        "; Pirokel settings\n"
        "Stray=5\n"
        "[location]\n"
        "LEFT=15\n"
        "Top=\t-30\n"
        "[ Option ]\n"
        "; chosen=colours\n"
        "transcolor=0\n"
        "FileName=1\n"
        "not a key line\n"
        "FileInf =  1 ; shown\n"
        "Colour=x\n"
        "\n"
        "; other=tools\n"
        "[Other]\n"
        "Transcolor=9\n"
        "Width=64\n"
        "[Empty]\n"
        "First=1\n"
        "; nothing yet\n"
        "[OPTION]\n"
        "Extra=7\n"
        "transcolor=3\n"
        "[New]\n"
        "Key=v\n"
        "[]\n"
        "Stray=6\n");
    // Reading gives 0 although [OPTION] further down still says 3: reads and writes agree on the
    // first occurrence.
    EXPECT_EQ(ReadProfileString(m_file, "Option", "Transcolor", "", 512), "0");
    EXPECT_EQ(ReadProfileString(m_file, "Option", "colour", "", 512), "x");
    EXPECT_EQ(ReadProfileString(m_file, "new", "key", "", 512), "v");
    EXPECT_EQ(ReadProfileString(m_file, "Empty", "first", "", 512), "1");
}

TEST_F(IniFileTest, MissingFileIsCreatedWithSectionsInTheOrderWritten)
{
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Transcolor", "0"));
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "FileName", "0"));
    ASSERT_TRUE(WriteProfileString(m_file, "Location", "Left", "300"));
    // Location already follows Option here, so FileInf has to go in between the two and not at the
    // end of the file.
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "FileInf", "0"));
    ASSERT_TRUE(WriteProfileString(m_file, "Location", "Top", "450"));
    EXPECT_EQ(ReadBytes(m_file),
        "[Option]\n"
        "Transcolor=0\n"
        "FileName=0\n"
        "FileInf=0\n"
        "[Location]\n"
        "Left=300\n"
        "Top=450\n");
}

TEST_F(IniFileTest, KeepsTheLineBreaksOfTheFile)
{
    // The last line has no line break. Adding Top after it must first end that line, or the result
    // would be "Left=1Top=2".
    WriteBytes(m_file, "[Option]\r\nTranscolor=0\r\n; note\r\n[Location]\r\nLeft=1");
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Transcolor", "1"));
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "FileName", "0"));
    ASSERT_TRUE(WriteProfileString(m_file, "Location", "Top", "2"));
    ASSERT_TRUE(WriteProfileString(m_file, "Extra", "A", "b"));
    // The new lines take the CR LF of the existing ones, the added section included, and FileName
    // lands before the note because it follows the section's last key.
    EXPECT_EQ(ReadBytes(m_file),
        "[Option]\r\nTranscolor=1\r\nFileName=0\r\n; note\r\n[Location]\r\nLeft=1\r\nTop=2\r\n[Extra]\r\nA=b\r\n");
}

TEST_F(IniFileTest, AByteOrderMarkIsNoPartOfTheFirstLineAndStaysInFront)
{
    // These three bytes are the UTF-8 byte order mark. If they counted as part of the first line,
    // "[Option]" would not be seen as a header, and the writes would add a second section.
    const std::string mark = "\xEF\xBB\xBF";
    WriteBytes(m_file, mark + "[Option]\r\nTranscolor=1\r\n");
    EXPECT_EQ(ReadProfileString(m_file, "Option", "Transcolor", "d", 512), "1");
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "FileName", "0"));
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Transcolor", "0"));
    EXPECT_EQ(ReadBytes(m_file), mark + "[Option]\r\nTranscolor=0\r\nFileName=0\r\n");

    // Here the first line is no header, so the section is added at the end and the mark must not
    // move with it.
    WriteBytes(m_file, mark + "Stray=1\n");
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Transcolor", "0"));
    EXPECT_EQ(ReadBytes(m_file), mark + "Stray=1\n[Option]\nTranscolor=0\n");

    // A file holding nothing but the mark is treated as empty: the section follows directly, with
    // no blank line in between.
    WriteBytes(m_file, mark);
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Transcolor", "0"));
    EXPECT_EQ(ReadBytes(m_file), mark + "[Option]\nTranscolor=0\n");
}

TEST_F(IniFileTest, LastLineWithoutLineBreakIsReplacedInPlace)
{
    WriteBytes(m_file, "[Option]\nTranscolor=0");
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Transcolor", "1"));
    // Replacing the line adds no line break, unlike adding a key after such a line.
    EXPECT_EQ(ReadBytes(m_file), "[Option]\nTranscolor=1");
}

TEST_F(IniFileTest, GarbageBytesAreKeptAndDoNotDisturbOtherKeys)
{
    // The s suffix keeps the zero bytes; as a plain C string the text would end at the first of
    // them. It also holds an unclosed header, a lone equals sign and an empty section name.
    const std::string garbage = "\xff\xfe\x00[\x00]=\x01\r\r\n[unclosed\n=\n[]\n\x1a\x80\x81=\xc3\n"s;
    // The closing run of z is one line of 100000 bytes without a line break, far longer than the
    // 512 given for a value, so lines must not be cut to that size.
    WriteBytes(m_file, garbage + "[Option]\nTranscolor=1\n" + std::string(100000, 'z'));
    EXPECT_EQ(ReadProfileString(m_file, "Option", "Transcolor", "d", 512), "1");
    EXPECT_EQ(ReadProfileString(m_file, "unclosed", "x", "d", 512), "d");

    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Transcolor", "0"));
    // Only the one digit differs. The odd mix of CR and LF in front is not evened out either.
    EXPECT_EQ(ReadBytes(m_file), garbage + "[Option]\nTranscolor=0\n" + std::string(100000, 'z'));
}

TEST_F(IniFileTest, ValuesAreBytesAndKeepTheirInnerBlanks)
{
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "名前", "  写真 の\tフォルダ  "));
    // The blanks at the ends are written as given and dropped on reading, so they do not come back
    // although they are in the file. The blank and the tab inside the value stay.
    EXPECT_EQ(ReadProfileString(m_file, "Option", "名前", "", 512), "写真 の\tフォルダ");
    EXPECT_EQ(ReadBytes(m_file), "[Option]\n名前=  写真 の\tフォルダ  \n");
}

TEST_F(IniFileTest, TextThatWouldBreakTheLinesIsNotWritten)
{
    WriteBytes(m_file, "[Option]\nTranscolor=0\n");
    // A line break in the value would turn its rest into a section and a key of their own.
    EXPECT_FALSE(WriteProfileString(m_file, "Option", "Transcolor", "1\n[Evil]\nKey=1"));
    // A line is split at its first equals sign, so this would come back as the key "Trans" with
    // the value "color=1".
    EXPECT_FALSE(WriteProfileString(m_file, "Option", "Trans=color", "1"));
    EXPECT_FALSE(WriteProfileString(m_file, "Opt\rion", "Transcolor", "1"));
    // Blanks around a name are dropped, so this one would leave a line without a key.
    EXPECT_FALSE(WriteProfileString(m_file, "Option", "  ", "1"));
    EXPECT_EQ(ReadBytes(m_file), "[Option]\nTranscolor=0\n");
}

TEST_F(IniFileTest, WritesLeaveNoTemporaryFileBehind)
{
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Transcolor", "0"));
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Transcolor", "1"));
    // The same value a second time must still report success.
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Transcolor", "1"));
    // The one entry is the settings file itself.
    EXPECT_EQ(EntryCount(m_directory.path()), 1u);
}

TEST_F(IniFileTest, SettingsPathThatIsADirectoryReadsAsDefaultAndIsNotReplaced)
{
    // The file inside makes the folder non-empty, so its loss would show if the write put
    // something else in its place.
    fs::create_directory(m_file);
    WriteBytes(m_file / "inside", "kept");
    EXPECT_EQ(ReadProfileString(m_file, "Option", "Transcolor", "d", 512), "d");
    EXPECT_FALSE(WriteProfileString(m_file, "Option", "Transcolor", "1"));
    EXPECT_TRUE(fs::is_directory(m_file));
    EXPECT_EQ(ReadBytes(m_file / "inside"), "kept");
    // The count takes in the folder standing at the file's path, so 1 means that nothing was left
    // beside it.
    EXPECT_EQ(EntryCount(m_directory.path()), 1u);
}

TEST_F(IniFileTest, WriteIntoAMissingDirectoryFailsQuietly)
{
    const fs::path file = m_directory / "missing" / "pirokel.ini";
    EXPECT_FALSE(WriteProfileString(file, "Option", "Transcolor", "1"));
    // The write does not create the folder that is missing.
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST_F(IniFileTest, WriteThroughASymbolicLinkKeepsTheLink)
{
    const fs::path real = m_directory / "real.ini";
    WriteBytes(real, "[Option]\nTranscolor=0\n");
    fs::create_symlink(real, m_file);
    // The new text must end up in the file the link points to. Renaming a new file onto the link's
    // own path would replace the link and leave real.ini with the old value.
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Transcolor", "1"));
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ(ReadBytes(real), "[Option]\nTranscolor=1\n");
}

// A link set up before the first start points to a file not there yet. The
// writes are made as nobody where the test runs as the superuser, so that a
// link can be the writer's, the superuser's or another user's.
TEST_F(IniFileTest, LinkToAMissingFileHasItMadeOnlyWhenTheLinkIsTheWritersOrTheSuperusers)
{
    // The case depends on who owns the link, not on who owns the folder or the missing target.
    enum class LinkOwner { Writer, Superuser, AnotherUser };
    struct Row {
        const char* name;
        LinkOwner owner;
        bool made;
    };
    const Row rows[] = {
        {"LinkOfTheWriter", LinkOwner::Writer, true},
        {"LinkOfTheSuperuser", LinkOwner::Superuser, true},
        {"LinkOfAnotherUser", LinkOwner::AnotherUser, false},
    };
    const bool superuser = ::geteuid() == 0;
    constexpr uid_t nobody = 65534;
    constexpr uid_t daemonUser = 1;
    test::RowsNotMade notMade;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without superuser rights the link belongs to the user who runs the test, so only the
        // first row can be set up. The others are noted as not made and do not count as failures.
        if (!superuser && row.owner != LinkOwner::Writer) {
            notMade.Add(row.name, "only the superuser can give a link another owner");
            continue;
        }
        // Each row has a folder of its own, so a target made for one row cannot make the next one
        // pass.
        const test::TemporaryDirectory directory;
        const fs::path link = directory / "pirokel.ini";
        const fs::path target = directory / "settings" / "pirokel.ini";
        fs::create_directory(directory / "settings");
        // The target is given relative to the folder of the link, not to the working directory, so
        // it names the same path as target above.
        fs::create_symlink("settings/pirokel.ini", link);
        if (superuser) {
            const uid_t owner = row.owner == LinkOwner::Writer ? nobody : row.owner == LinkOwner::Superuser ? 0 : daemonUser;
            // lchown changes the link itself, where chown would follow it to a file that does not
            // exist. A group of -1 leaves the group as it is.
            ASSERT_EQ(::lchown(link.c_str(), owner, static_cast<gid_t>(-1)), 0);
            // Both folders go to the writer, so permissions alone would let the write through in
            // each row. The refusal in the last row then rests on the owner of the link.
            ASSERT_EQ(::chown(directory.path().c_str(), nobody, static_cast<gid_t>(-1)), 0);
            ASSERT_EQ(::chown((directory / "settings").c_str(), nobody, static_cast<gid_t>(-1)), 0);
        }
        const test::ChildResult child = test::RunInChild([&] {
            if (superuser && !test::BecomeNobody())
                throw test::CannotMakeFault{"cannot become nobody"};
            // The value is read back through the link in the same child, so reading is tried as
            // the same user as writing.
            const bool written = WriteProfileString(link, "Option", "Transcolor", "1");
            return std::vector<std::string>{written ? "written" : "not written", ReadProfileString(link, "Option", "Transcolor", "", 512)};
        });
        if (!child.skipped.empty()) {
            notMade.Add(row.name, child.skipped);
            continue;
        }
        // A failure inside the child is looked at first, because its records mean nothing without
        // a complete run.
        ASSERT_EQ(child.failure, "");
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
        if (row.made) {
            EXPECT_EQ(child.records, (std::vector<std::string>{"written", "1"}));
            ASSERT_TRUE(fs::exists(target));
            EXPECT_EQ(ReadBytes(target), "[Option]\nTranscolor=1\n");
        } else {
            EXPECT_EQ(child.records, (std::vector<std::string>{"not written", ""})) << "lost as before, nothing made";
            // This looks at the target and not the link, since exists on the link would follow it
            // and say nothing about the link itself.
            EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_EQ(EntryCount(directory / "settings"), row.made ? 1u : 0u) << "no temporary file left";
    }
    notMade.Report();
}

TEST_F(IniFileTest, ReplacedFileKeepsItsPermissions)
{
    WriteBytes(m_file, "[Option]\nTranscolor=0\n");
    // Read and write for the owner only is narrower than what new files usually get, so a
    // replacement made with default bits would show.
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteProfileString(m_file, "Option", "Transcolor", "1"));
    EXPECT_EQ(fs::status(m_file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Permission bits do not bind the superuser: as root the reads and writes are
// made by nobody, in a child, with the folder and the file its own.
TEST_F(IniFileTest, UnreadableFileReadsAsDefaultAndIsNotOverwritten)
{
    WriteBytes(m_file, "[Option]\nTranscolor=1\n");
    fs::permissions(m_file, fs::perms::none);
    // Only the file is closed; the folder still lets its owner create and rename. A write could
    // therefore put a new file in its place, but the Transcolor line it cannot read would be lost,
    // so it has to refuse.
    const test::ChildResult child = test::RunBoundByPermissions({m_directory.path(), m_file}, [&] {
        return std::vector<std::string>{ReadProfileString(m_file, "Option", "Transcolor", "d", 512),
                                        WriteProfileString(m_file, "Option", "FileName", "0") ? "written" : "not written"};
    });
    if (!child.skipped.empty())
        GTEST_SKIP() << child.skipped;
    ASSERT_EQ(child.failure, "");
    // The unreadable file gives the default "d", not the 1 it holds.
    EXPECT_EQ(child.records, (std::vector<std::string>{"d", "not written"}));
    // The bits are restored so that the test can read the file and compare its bytes.
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(m_file), "[Option]\nTranscolor=1\n");
    EXPECT_EQ(EntryCount(m_directory.path()), 1u);
}

TEST_F(IniFileTest, FailedWriteInAReadOnlyDirectoryKeepsTheFile)
{
    WriteBytes(m_file, "[Option]\nTranscolor=1\n");
    // Read and execute let the child list the folder and open the file, but not create or rename
    // anything in it. The file's own bits are left alone.
    fs::permissions(m_directory.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const test::ChildResult child = test::RunBoundByPermissions({m_directory.path(), m_file}, [&] {
        return std::vector<std::string>{WriteProfileString(m_file, "Option", "Transcolor", "0") ? "written" : "not written"};
    });
    // This comes before the skip and the assertion, either of which ends the test, so the folder
    // can be emptied in each case.
    fs::permissions(m_directory.path(), fs::perms::owner_all);
    if (!child.skipped.empty())
        GTEST_SKIP() << child.skipped;
    ASSERT_EQ(child.failure, "");
    EXPECT_EQ(child.records, (std::vector<std::string>{"not written"}));
    // A failed write must leave the old text complete, not cut short or half replaced.
    EXPECT_EQ(ReadBytes(m_file), "[Option]\nTranscolor=1\n");
    EXPECT_EQ(EntryCount(m_directory.path()), 1u);
}

}  // namespace
}  // namespace pirokel
