// What replacing a file keeps and what it refuses, for the three writers that
// replace one: the picture written over its source, the picture written
// beside it under a name with the colour count, and the settings file.
//
// Every case runs in a forked child (see IsolatedChild.h), which sets its
// umask, gives files to another user and becomes nobody where the case asks;
// a case that needs the superuser for that is reported as skipped by name
// where the test does not run as one.

#include "core/LittleEndian.h"
#include "core/ReplacedFileRelease.h"
#include "core/TemporaryFileCleanup.h"
#include "driver/ConversionDriver.h"
#include "shell/settings/IniFile.h"
#include "tests/driver/FakeDriverShell.h"
#include "tests/support/IsolatedChild.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <iostream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace pirokel::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t otherUser = 4321;
constexpr uid_t nobody = 65534;

enum class Writer { Overwrite, Append, Settings };
// What stands at the name that is replaced: the source's own name when
// overwriting, the output name when appending, the settings file's name.
enum class Standing { Nothing, File, Link, DanglingLink };
enum class Owner { Self, OtherUser, OtherUserInNobodysGroup };
enum class RunAs { Self, Nobody };

struct Row {
    const char* name;
    Writer writer;
    Standing standing;
    mode_t mode = 0644;  // of the file at the name, or of the file the link points to
    Owner owner = Owner::Self;
    mode_t sourceMode = 0644;  // of the picture source, when appending
    RunAs runAs = RunAs::Self;
    mode_t umask = 022;
    // The outcome and what stands at the name afterwards: "replaced" or
    // "refused", then "file MODE OWNER:GROUP" with "new" or "old" content, or
    // "link to" such a file.
    const char* expected;
    // What stands where the link at the output name points, afterwards.
    const char* elsewhere = "";
};

const Bytes source24 = [] {
    Picture picture = MakePicture(40, 30, {10, 20, 30});
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x / 4 + y / 6) % 2 == 1)
                picture.at(x, y) = {200, 100, 50};
    return TrueColourBmp(picture);
}();
// An 8-bit picture, as an earlier run leaves at the output name.
const Bytes olderOutput = IndexedBmp(6, 4, {{0, 0, 0, 0}, {200, 100, 50, 0}}, std::vector<std::uint8_t>(24, 1));
const std::string oldSettings = "[Option]\nTranscolor=0\n";

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The name each writer replaces, what stands there beforehand, and the
// entries of the folder afterwards, whether the write was made or refused.
struct WriterFiles {
    std::string nameReplaced;
    std::string oldContent;
    std::string entriesAfter;
};

WriterFiles FilesOf(Writer writer)
{
    switch (writer) {
    case Writer::Overwrite: return {"photo.bmp", Text(source24), "photo.bmp"};
    case Writer::Append: return {"photo256.bmp", Text(olderOutput), "photo.bmp photo256.bmp"};
    case Writer::Settings: return {"pirokel.ini", oldSettings, "pirokel.ini"};
    }
    return {};
}

// The owner or group as the rows name it.
std::string NameOf(unsigned id, unsigned self)
{
    if (id == self)
        return "self";
    if (id == nobody)
        return "nobody";
    if (id == otherUser)
        return "other";
    return std::to_string(id);
}

std::string Describe(const fs::path& path, const std::string& oldContent, uid_t self, gid_t selfGroup)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return "nothing";
    std::string text;
    if (S_ISLNK(status.st_mode)) {
        text = "link to ";
        if (::stat(path.c_str(), &status) != 0)
            return text + "nothing";
    }
    if (!S_ISREG(status.st_mode))
        return text + "something else";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return text + "file " + mode + " " + NameOf(status.st_uid, self) + ":" + NameOf(status.st_gid, selfGroup) +
           (Text(ReadFile(path)) == oldContent ? " old" : " new");
}

std::string Entries(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

void GiveTo(const fs::path& path, Owner owner)
{
    if (owner == Owner::Self)
        return;
    const gid_t group = owner == Owner::OtherUser ? otherUser : nobody;
    if (::geteuid() != 0 || ::lchown(path.c_str(), otherUser, group) != 0)
        throw CannotMakeFault{"giving a file to another user needs the superuser"};
}

// Puts the file (or the file a link points to) at the name, with its mode and owner.
void PutAtTheName(const Row& row, const fs::path& name, const fs::path& elsewhere, const std::string& content)
{
    if (row.standing == Standing::Nothing)
        return;
    const fs::path file = row.standing == Standing::File ? name : elsewhere / "real";
    if (row.standing == Standing::DanglingLink) {
        fs::create_symlink(elsewhere / "missing", name);
        return;
    }
    WriteBytes(file, content);
    fs::permissions(file, static_cast<fs::perms>(row.mode));
    GiveTo(file, row.owner);
    if (row.standing == Standing::Link)
        fs::create_symlink(file, name);
}

// The outcome of the writer: "replaced", "refused" when it said that the
// write failed, or what else happened.
std::string Write(Writer writer, const fs::path& folder)
{
    if (writer == Writer::Settings)
        return WriteProfileString(folder / "pirokel.ini", "Option", "Transcolor", "1") ? "replaced" : "refused";
    auto workspace = std::make_unique<ConversionWorkspace>();
    FakeDriverShell shell;
    shell.naming = writer == Writer::Append ? OutputNaming::AppendCount : OutputNaming::Overwrite;
    const FileOutcome outcome = ConversionDriver(*workspace, shell).ConvertDroppedFile((folder / "photo.bmp").string());
    if (outcome == FileOutcome::Converted)
        return "replaced";
    // The line names the file that could not be written.
    const std::string outputName = writer == Writer::Append ? "photo256.bmp" : "photo.bmp";
    if (!shell.calls.empty() && shell.calls.back() == "selected " + outputName + "の書き込みに失敗しました。")
        return "refused";
    std::string text = "failed otherwise:";
    for (const std::string& call : shell.calls)
        text += " [" + call + "]";
    return text;
}

// In the child: makes the case, runs the writer, and describes the outcome
// (one record), the folder's entries and those of the folder the links point into.
std::vector<std::string> ReplaceInChild(const Row& row, const fs::path& folder, const fs::path& elsewhere,
                                        const std::function<void()>& beforeWriting = {})
{
    const uid_t self = ::geteuid();
    const gid_t selfGroup = ::getegid();
    const WriterFiles files = FilesOf(row.writer);
    const fs::path name = folder / files.nameReplaced;
    if (row.writer == Writer::Append) {
        WriteFile(folder / "photo.bmp", source24);
        fs::permissions(folder / "photo.bmp", static_cast<fs::perms>(row.sourceMode));
    }
    PutAtTheName(row, name, elsewhere, files.oldContent);
    if (row.runAs == RunAs::Nobody && !BecomeNobody())
        throw CannotMakeFault{"becoming nobody needs the superuser"};
    ::umask(row.umask);
    if (beforeWriting)
        beforeWriting();

    std::string outcome = Write(row.writer, folder);
    outcome += "; " + Describe(name, files.oldContent, self, selfGroup);
    if (row.standing == Standing::Link || row.standing == Standing::DanglingLink) {
        const fs::path pointedTo = elsewhere / (row.standing == Standing::Link ? "real" : "missing");
        outcome += "; elsewhere " + Describe(pointedTo, files.oldContent, self, selfGroup);
    }
    return {outcome, Entries(folder), Entries(elsewhere)};
}

// Runs every row in a child of its own; returns the rows that could not be
// made here.
RowsNotMade RunRows(std::span<const Row> rows, const std::function<void()>& beforeWriting = {})
{
    RowsNotMade notMade;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const fs::path folder = directory / "pictures";
        const fs::path elsewhere = directory / "elsewhere";
        for (const fs::path& path : {folder, elsewhere}) {
            fs::create_directory(path);
            fs::permissions(path, fs::perms::all);  // nobody may write here too
        }
        fs::permissions(directory.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);

        const ChildResult result = RunInChild([&] { return ReplaceInChild(row, folder, elsewhere, beforeWriting); });
        if (!result.skipped.empty()) {
            notMade.Add(row.name, result.skipped);
            continue;
        }
        if (!result.failure.empty() || result.records.size() != 3) {
            ADD_FAILURE() << "the child failed: " << result.failure;
            continue;
        }
        std::string expected = row.expected;
        if (*row.elsewhere != '\0')
            expected += std::string("; elsewhere ") + row.elsewhere;
        EXPECT_EQ(result.records[0], expected);
        EXPECT_EQ(result.records[1], FilesOf(row.writer).entriesAfter) << "nothing is left beside the file";
        EXPECT_EQ(result.records[2], row.standing == Standing::Link ? "real" : "");
    }
    return notMade;
}

const Row replacementRows[] = {
    // Overwriting: the source itself is replaced.
    {.name = "OverwrittenPrivateSourceStaysPrivate", .writer = Writer::Overwrite, .standing = Standing::File,
     .mode = 0600, .expected = "replaced; file 0600 self:self new"},
    {.name = "OverwrittenSourceKeepsItsBitsWhateverTheUmask", .writer = Writer::Overwrite, .standing = Standing::File,
     .mode = 0664, .umask = 077, .expected = "replaced; file 0664 self:self new"},
    {.name = "OverwrittenSourceOfAnotherUserKeepsItsOwner", .writer = Writer::Overwrite, .standing = Standing::File,
     .mode = 0640, .owner = Owner::OtherUser, .expected = "replaced; file 0640 other:other new"},
    {.name = "ReadOnlySourceIsNotOverwritten", .writer = Writer::Overwrite, .standing = Standing::File, .mode = 0444,
     .expected = "refused; file 0444 self:self old"},
    {.name = "SourceTheUserMayNotWriteIsNotOverwritten", .writer = Writer::Overwrite, .standing = Standing::File,
     .mode = 0644, .owner = Owner::OtherUser, .runAs = RunAs::Nobody, .expected = "refused; file 0644 other:other old"},
    {.name = "SourceWhoseOwnerCannotBeKeptKeepsItsBits", .writer = Writer::Overwrite, .standing = Standing::File,
     .mode = 0664, .owner = Owner::OtherUserInNobodysGroup, .runAs = RunAs::Nobody,
     .expected = "replaced; file 0664 nobody:nobody new"},
    {.name = "SourceReachedThroughALinkIsReplacedWhereTheLinkPoints", .writer = Writer::Overwrite,
     .standing = Standing::Link, .mode = 0600, .expected = "replaced; link to file 0600 self:self new",
     .elsewhere = "file 0600 self:self new"},
    // Appending: the output beside the source.
    {.name = "NewOutputOfAPrivateSourceIsPrivate", .writer = Writer::Append, .standing = Standing::Nothing,
     .sourceMode = 0600, .expected = "replaced; file 0600 self:self new"},
    {.name = "NewOutputTakesTheSourcesBitsMaskedByTheUmask", .writer = Writer::Append, .standing = Standing::Nothing,
     .sourceMode = 0666, .umask = 027, .expected = "replaced; file 0640 self:self new"},
    {.name = "OlderOutputOfAnotherUserKeepsItsOwnerAndBits", .writer = Writer::Append, .standing = Standing::File,
     .mode = 0604, .owner = Owner::OtherUser, .expected = "replaced; file 0604 other:other new"},
    {.name = "ReadOnlyOlderOutputIsNotReplaced", .writer = Writer::Append, .standing = Standing::File, .mode = 0444,
     .expected = "refused; file 0444 self:self old"},
    {.name = "LinkAtTheOutputNameIsReplacedAndNeverWrittenThrough", .writer = Writer::Append,
     .standing = Standing::Link, .mode = 0666, .owner = Owner::OtherUser, .sourceMode = 0600,
     .expected = "replaced; file 0600 self:self new", .elsewhere = "file 0666 other:other old"},
    {.name = "DanglingLinkAtTheOutputNameIsReplacedAndCreatesNothingWhereItPoints", .writer = Writer::Append,
     .standing = Standing::DanglingLink, .sourceMode = 0640, .expected = "replaced; file 0640 self:self new",
     .elsewhere = "nothing"},
    // The settings file.
    {.name = "SettingsFileKeepsItsBits", .writer = Writer::Settings, .standing = Standing::File, .mode = 0600,
     .umask = 0, .expected = "replaced; file 0600 self:self new"},
    {.name = "SettingsFileOfAnotherUserKeepsItsOwner", .writer = Writer::Settings, .standing = Standing::File,
     .mode = 0646, .owner = Owner::OtherUser, .expected = "replaced; file 0646 other:other new"},
    {.name = "ReadOnlySettingsFileIsNotReplaced", .writer = Writer::Settings, .standing = Standing::File,
     .mode = 0444, .expected = "refused; file 0444 self:self old"},
    {.name = "SettingsFileReachedThroughALinkIsReplacedWhereTheLinkPoints", .writer = Writer::Settings,
     .standing = Standing::Link, .mode = 0600, .expected = "replaced; link to file 0600 self:self new",
     .elsewhere = "file 0600 self:self new"},
    {.name = "NewSettingsFileIsReadAndWriteForAllMaskedByTheUmask", .writer = Writer::Settings,
     .standing = Standing::Nothing, .umask = 027, .expected = "replaced; file 0640 self:self new"},
};

TEST(FileReplacement, KeepsPermissionsAndOwnersRefusesWhatMayNotBeWrittenAndHandlesLinksByMode)
{
    RunRows(replacementRows).Report();
}

TEST(FileReplacement, FailedFlushKeepsTheOnlyCopyAndDoesNotConcernADerivedOutput)
{
    // The source and the settings file are the only copies of what they hold:
    // their new content must be on the disk before it takes their place. An
    // output beside its source can be made again and is not flushed.
    const Row rows[] = {
        {.name = "Overwriting", .writer = Writer::Overwrite, .standing = Standing::File,
         .expected = "refused; file 0644 self:self old"},
        {.name = "Appending", .writer = Writer::Append, .standing = Standing::File,
         .expected = "replaced; file 0644 self:self new"},
        {.name = "Settings", .writer = Writer::Settings, .standing = Standing::File,
         .expected = "refused; file 0644 self:self old"},
    };
    RunRows(rows, [] {
        if (!FailFlushes())
            throw CannotMakeFault{"no seccomp filter"};
    }).Report();
}

TEST(FileReplacement, TemporaryNameLeavesRoomForTheLongestName)
{
    // The temporary file stands beside the file it replaces: its name must fit
    // wherever the final name fits.
    TemporaryDirectory probe;
    const long nameLimit = ::pathconf(probe.path().c_str(), _PC_NAME_MAX);
    if (nameLimit < 255)
        GTEST_SKIP() << "this file system takes names of " << nameLimit << " bytes only";
    const Bytes indexed = IndexedBmp(4, 2, {{0, 0, 0, 0}, {9, 9, 9, 0}}, {0, 1, 1, 0, 1, 0, 0, 1});
    struct NameRow {
        const char* name;
        Writer writer;
        const Bytes* source;
        std::size_t stemBytes;  // the file name less ".bmp"
        const char* outputEnding;
    };
    const NameRow rows[] = {
        {"OverwritingA255ByteName", Writer::Overwrite, &source24, 251, ".bmp"},
        {"AppendingTo256ColoursUnderA255ByteName", Writer::Append, &source24, 248, "256.bmp"},
        {"AppendingTo16ColoursUnderA255ByteName", Writer::Append, &indexed, 249, "16.bmp"},
    };
    for (const NameRow& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const std::string stem(row.stemBytes, 'n');
        const fs::path source = directory / (stem + ".bmp");
        const fs::path output = directory / (stem + row.outputEnding);
        ASSERT_LE(output.filename().string().size(), 255u);
        WriteFile(source, *row.source);

        auto workspace = std::make_unique<ConversionWorkspace>();
        FakeDriverShell shell;
        shell.naming = row.writer == Writer::Append ? OutputNaming::AppendCount : OutputNaming::Overwrite;
        EXPECT_EQ(ConversionDriver(*workspace, shell).ConvertDroppedFile(source.string()), FileOutcome::Converted)
            << shell.calls.back();
        EXPECT_EQ(Entries(directory.path()), row.writer == Writer::Append ? source.filename().string() + " " +
                                                                                output.filename().string()
                                                                          : source.filename().string());
        if (fs::exists(output)) {  // its absence has failed the line above
            EXPECT_NE(ReadFile(output), *row.source) << "the output is the converted picture";
        }
    }
}

std::size_t OpenDescriptors()
{
    const auto entries = fs::directory_iterator("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
}

TEST(FileReplacement, OutputsReplacedInARunAreLetGoOfAndFewAreHeldAtATime)
{
    // Each output a run replaces is held open across its rename and closed on
    // another thread: however many files a run writes, no more than the bound
    // may be open at a time, or a long run would run out of descriptors, and
    // none once the driver is gone.
    TemporaryDirectory directory;
    const fs::path source = directory / "picture.bmp";
    const fs::path output = directory / "picture256.bmp";
    WriteFile(source, source24);
    const std::size_t before = OpenDescriptors();
    std::size_t mostOpen = 0;
    {
        auto workspace = std::make_unique<ConversionWorkspace>();
        FakeDriverShell shell;
        shell.naming = OutputNaming::AppendCount;
        ConversionDriver driver(*workspace, shell);
        for (int file = 0; file < 300; ++file) {
            WriteFile(output, olderOutput);
            ASSERT_EQ(driver.ConvertDroppedFile(source.string()), FileOutcome::Converted) << shell.calls.back();
            mostOpen = std::max(mostOpen, OpenDescriptors() - before);
        }
    }
    // The source stays mapped until the next load; the thread may be closing
    // one more than it has waiting.
    EXPECT_LE(mostOpen, ReplacedFileRelease::MaximumHeld() + 2);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_NE(ReadFile(output), olderOutput);
    EXPECT_EQ(Entries(directory.path()), "picture.bmp picture256.bmp");
}

// Puts the thread that lets go of replaced outputs at the lowest priority on
// the one processor the process may use: it falls behind the conversion, and
// the outputs wait open for it, as behind a disk slow to free their blocks.
bool SlowDownTheReleaseThread()
{
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name = ReadBytes(task.path() / "comm");
        if (name != "pirokel-release\n")
            continue;
        const sched_param parameters{};
        return ::sched_setscheduler(std::stoi(task.path().filename().string()), SCHED_IDLE, &parameters) == 0;
    }
    return false;
}

// p<number>.bmp, or its output with the ending given.
fs::path NumberedFile(const fs::path& folder, int number, std::string_view ending)
{
    std::string name = "p";
    name += std::to_string(number);
    name += ending;
    return folder / name;
}

TEST(FileReplacement, HeldOutputsNeverMakeAnotherOpenFailWhenDescriptorsAreScarce)
{
    // 300 sources written over their earlier outputs under a low limit on
    // descriptors: every file is read and written, whatever waits to be let go of.
    constexpr int files = 300;
    TemporaryDirectory directory;
    for (int file = 0; file < files; ++file)
        WriteFile(NumberedFile(directory.path(), file, ".bmp"), source24);
    RowsNotMade notMade;
    for (const rlim_t limit : {rlim_t{8}, rlim_t{12}, rlim_t{20}}) {
        std::string row = "Limit";
        row += std::to_string(limit);
        SCOPED_TRACE(row);
        for (int file = 0; file < files; ++file)
            WriteFile(NumberedFile(directory.path(), file, "256.bmp"), olderOutput);
        const ChildResult result = RunInChild([&] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(static_cast<std::size_t>(std::max(::sched_getcpu(), 0)), &one);
            if (::sched_setaffinity(0, sizeof one, &one) != 0)
                throw CannotMakeFault{"no processor affinity here"};
            auto workspace = std::make_unique<ConversionWorkspace>();
            FakeDriverShell shell;
            ConversionDriver driver(*workspace, shell);
            int converted = 0;
            std::vector<std::string> records{""};
            for (int file = 0; file < files; ++file) {
                if (driver.ConvertDroppedFile((NumberedFile(directory.path(), file, ".bmp")).string()) ==
                    FileOutcome::Converted)
                    ++converted;
                else
                    records.push_back(shell.calls.back());
                // The limit comes after the first file, whose write starts the thread.
                const rlimit descriptors{limit, limit};
                if (file == 0 && (!SlowDownTheReleaseThread() || ::setrlimit(RLIMIT_NOFILE, &descriptors) != 0))
                    throw CannotMakeFault{"no idle priority for the release thread or no descriptor limit here"};
            }
            records[0] = std::to_string(converted);
            return records;
        });
        if (!result.skipped.empty()) {
            notMade.Add(row, result.skipped);
            continue;
        }
        ASSERT_EQ(result.failure, "");
        ASSERT_FALSE(result.records.empty());
        EXPECT_EQ(result.records[0], std::to_string(files))
            << "first refusal: " << (result.records.size() > 1 ? result.records[1] : "none");
        int written = 0;
        for (int file = 0; file < files; ++file)
            written += ReadFile(NumberedFile(directory.path(), file, "256.bmp")) != olderOutput ? 1 : 0;
        EXPECT_EQ(written, files);
    }
    notMade.Report();
}

// The extended attributes of a file, by name, with their values as bytes.
std::map<std::string, std::string> ExtendedAttributes(const fs::path& path)
{
    std::map<std::string, std::string> attributes;
    std::string names(65536, '\0');
    const ssize_t length = ::listxattr(path.c_str(), names.data(), names.size());
    for (std::size_t at = 0; length > 0 && at < static_cast<std::size_t>(length); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        std::string value(65536, '\0');
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        attributes[name] = size < 0 ? "unreadable" : value.substr(0, static_cast<std::size_t>(size));
    }
    return attributes;
}

// An access control list as the system stores it: a version, then entries of
// a tag, the rights and the user or group.
std::string AccessControlList(std::initializer_list<std::array<std::uint32_t, 3>> entries)
{
    Bytes bytes;
    AppendU32(bytes, 2);
    for (const auto& [tag, rights, id] : entries) {
        AppendU16(bytes, static_cast<std::uint16_t>(tag));
        AppendU16(bytes, static_cast<std::uint16_t>(rights));
        AppendU32(bytes, id);
    }
    return Text(bytes);
}

TEST(FileReplacement, ExtendedAttributesAndAccessListsStayWithTheFileOrItIsNotReplaced)
{
    TemporaryDirectory probe;
    WriteFile(probe / "probe", olderOutput);
    if (::setxattr((probe / "probe").c_str(), "user.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the test folder's file system keeps no user attributes";

    constexpr std::uint32_t anyone = 0xFFFFFFFF;
    // user::rw- user:nobody:rw- group::r-- mask::rw- other::---: the group
    // bits of the mode show the mask, rw-, while the group itself may only read.
    const std::string list = AccessControlList(
        {{0x01, 6, anyone}, {0x02, 6, nobody}, {0x04, 4, anyone}, {0x10, 6, anyone}, {0x20, 0, anyone}});
    enum class FileSystem { KeepsThem, RefusesThem };
    struct AttributeRow {
        const char* name;
        Writer writer;
        std::map<std::string, std::string> attributes;
        FileSystem fileSystem = FileSystem::KeepsThem;
        const char* expected;
    };
    const AttributeRow rows[] = {
        {"OverwrittenSourceKeepsAUserAttribute", Writer::Overwrite, {{"user.comment", "scanned 1998"}},
         FileSystem::KeepsThem, "replaced new 0640"},
        {"OverwrittenSourceKeepsItsAccessListAndItsGroupBits", Writer::Overwrite,
         {{"system.posix_acl_access", list}, {"user.comment", "x"}}, FileSystem::KeepsThem, "replaced new 0660"},
        {"OlderOutputKeepsItsAccessList", Writer::Append, {{"system.posix_acl_access", list}},
         FileSystem::KeepsThem, "replaced new 0660"},
        {"SettingsFileKeepsAUserAttribute", Writer::Settings, {{"user.origin", "synced"}}, FileSystem::KeepsThem,
         "replaced new 0640"},
        {"SourceWhoseAttributeCannotBeCopiedIsNotOverwritten", Writer::Overwrite, {{"user.comment", "x"}},
         FileSystem::RefusesThem, "refused old 0640"},
        {"OlderOutputWhoseAccessListCannotBeCopiedIsNotReplaced", Writer::Append,
         {{"system.posix_acl_access", list}}, FileSystem::RefusesThem, "refused old 0660"},
    };
    RowsNotMade notMade;
    for (const AttributeRow& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const WriterFiles files = FilesOf(row.writer);
        const fs::path name = directory / files.nameReplaced;
        if (row.writer == Writer::Append)
            WriteFile(directory / "photo.bmp", source24);
        WriteBytes(name, files.oldContent);
        fs::permissions(name, static_cast<fs::perms>(0640));
        bool made = true;
        for (const auto& [attribute, value] : row.attributes)
            made = made && ::setxattr(name.c_str(), attribute.c_str(), value.data(), value.size(), 0) == 0;
        if (!made) {
            notMade.Add(row.name, "the file system takes no such attribute");
            continue;
        }
        const auto before = ExtendedAttributes(name);

        const ChildResult result = RunInChild([&] {
            if (row.fileSystem == FileSystem::RefusesThem && !RefuseSettingExtendedAttributes())
                throw CannotMakeFault{"no seccomp filter"};
            return std::vector<std::string>{Write(row.writer, directory.path())};
        });
        if (!result.skipped.empty()) {
            notMade.Add(row.name, result.skipped);
            continue;
        }
        ASSERT_EQ(result.failure, "");
        ASSERT_EQ(result.records.size(), 1u);
        struct stat status {};
        ASSERT_EQ(::stat(name.c_str(), &status), 0);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        EXPECT_EQ(result.records[0] + (Text(ReadFile(name)) == files.oldContent ? " old " : " new ") + mode,
                  row.expected);
        EXPECT_EQ(ExtendedAttributes(name), before);
        EXPECT_EQ(Entries(directory.path()), files.entriesAfter);
    }
    notMade.Report();
}

TEST(TemporaryFileCleanupDeathTest, ASecondWriterWhileTheRecordIsHeldEndsTheProgram)
{
    // The record holds one temporary file: a second writer would leave the
    // first one's file to a signal, so it is stopped before it writes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ClaimTemporaryRecord();
            std::thread([] { ClaimTemporaryRecord(); }).join();
        },
        "two files were written at once");
}

}  // namespace
}  // namespace pirokel::test
