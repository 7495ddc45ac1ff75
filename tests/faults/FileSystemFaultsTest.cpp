// File-system faults met by a dropped file: the output cannot be written (the
// directory is read only, a directory stands at the output path, the disk is
// full, the rename over the source fails) or the source changes between its
// header read and its load. A file that fails gets its log line, and nothing
// is lost: the source stays as it was, and no output or temporary file is
// left behind; a source removed or replaced after it was opened converts as
// it was opened.
//
// Faults that need the superuser's powers, or limits the test process must
// keep, are made in a forked child (see IsolatedChild.h), in whichever way
// this system allows; the test is skipped only when none does.

#include "driver/ConversionDriver.h"
#include "tests/driver/FakeDriverShell.h"
#include "tests/support/IsolatedChild.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pirokel::test {
namespace {

namespace fs = std::filesystem;

// FilesIn stores these marks where a regular file's content would stand, so one map comparison
// checks both the kind of an entry and what it holds.
const std::string directoryMark = "<directory>";
const std::string pipeMark = "<named pipe>";

// Blocks of 5 by 8 pixels, of which those with (x / 5 + y / 8) % 3 == 1 get the second colour. The
// pixel at (7, 3) gives 1 + 0 = 1 and is recoloured; the one at (12, 3) gives 2 and keeps the
// first colour. The picture holds just two colours.
Picture SamplePicture()
{
    Picture picture = MakePicture(40, 40, {10, 20, 30});
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x / 5 + y / 8) % 3 == 1)
                picture.at(x, y) = {200, 100, 50};
    return picture;
}

// The 2678 bytes are 54 of headers, 256 palette entries of 4 bytes and 40 * 40 pixels of one byte.
// The 918 bytes noted below are 54, 16 entries of 4 bytes and 40 rows of 20 bytes.
// FullDiskLosesNothing needs both sizes to stay above its limit.
const Bytes trueColour = TrueColourBmp(SamplePicture());  // 8-bit output: 2678 bytes
const Bytes indexed = [] {
    std::vector<std::uint8_t> indices;
    // i % 7 % 3 runs 0, 1, 2, 0, 1, 2, 0 and starts again, so an index never passes the three
    // palette entries given below.
    for (int i = 0; i < 40 * 40; ++i)
        indices.push_back(static_cast<std::uint8_t>(i % 7 % 3));
    return IndexedBmp(40, 40, {{0, 0, 0, 0}, {30, 20, 10, 0}, {50, 100, 200, 0}}, indices);  // output: 918 bytes
}();

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What one drop did: the driver's outcome, the log lines, and every entry
// left in the directory with its content.
struct Drop {
    // Starts as Failed, so a Drop that was never filled in cannot pass for a conversion.
    FileOutcome outcome = FileOutcome::Failed;
    std::vector<std::string> lines;
    std::map<std::string, std::string> files;
};

std::map<std::string, std::string> FilesIn(const fs::path& directory)
{
    std::map<std::string, std::string> files;
    // The kind is asked before the content: reading a named pipe would wait for a writer.
    // Subdirectories are not entered, so a test that cares what is inside one has to look for
    // itself.
    for (const auto& entry : fs::directory_iterator(directory))
        files[entry.path().filename().string()] =
            entry.is_directory() ? directoryMark : entry.is_fifo() ? pipeMark : Text(ReadFile(entry.path()));
    return files;
}

// Holds the address of the bytes, not a copy, so the Bytes must outlive it; the two below point at
// constants of this file.
struct Source {
    const char* name;
    const Bytes* bytes;
};
const Source photo{"photo.bmp", &trueColour};
const Source picture8{"y.bmp", &indexed};

struct Setting {
    OutputNaming naming;
    const char* transcolor;
};

// Runs one file through a fresh driver and shell, so nothing carries over between drops. atEvents
// is called with 1, 2, 3 and so on each time the shell's onEvents runs, which lets a test change
// the file system at a chosen point within the conversion.
Drop DropFile(const fs::path& path, const Setting& setting, std::function<void(int)> atEvents = {})
{
    auto workspace = std::make_unique<ConversionWorkspace>();
    FakeDriverShell shell;
    shell.naming = setting.naming;
    shell.transcolor = {setting.transcolor};
    int point = 0;
    shell.onEvents = [&] {
        if (atEvents)
            atEvents(++point);
    };
    Drop drop;
    // The driver is a temporary and is gone at the end of this statement, before the directory is
    // listed below; what FilesIn finds is what remains after the driver's destruction.
    drop.outcome = ConversionDriver(*workspace, shell).ConvertDroppedFile(path.string());
    // The fake shell records other calls as well; the two prefixes pick out the log lines, in the
    // order they were made.
    for (const std::string& call : shell.calls)
        if (call.starts_with("selected ") || call.starts_with("plain "))
            drop.lines.push_back(call);
    drop.files = FilesIn(path.parent_path());
    return drop;
}

// A drop made in a child travels back as records.
std::vector<std::string> Encode(const std::string& how, const Drop& drop)
{
    // The layout is how, outcome, number of lines, the lines, then name and content in turn. Two
    // lines and one file make 3 + 2 + 2 = 7 records. The count is needed because nothing else
    // marks where the lines end and the files begin.
    std::vector<std::string> records{how, std::to_string(static_cast<int>(drop.outcome)), std::to_string(drop.lines.size())};
    records.insert(records.end(), drop.lines.begin(), drop.lines.end());
    for (const auto& [name, content] : drop.files) {
        records.push_back(name);
        records.push_back(content);
    }
    return records;
}

// Reads back the layout written by Encode, and both must change together. With a line count of 2
// the lines are records 3 and 4, and the files start at record 5. The caller checks that the first
// three records exist; the count itself must match the records that follow.
Drop Decode(const std::vector<std::string>& records, std::string& how)
{
    Drop drop;
    how = records.at(0);
    drop.outcome = static_cast<FileOutcome>(std::stoi(records.at(1)));
    const std::size_t lines = std::stoul(records.at(2));
    drop.lines.assign(records.begin() + 3, records.begin() + 3 + static_cast<std::ptrdiff_t>(lines));
    for (std::size_t at = 3 + lines; at + 1 < records.size(); at += 2)
        drop.files[records[at]] = records[at + 1];
    return drop;
}

struct ChildDrop {
    std::optional<Drop> drop;  // none when the child failed or could not make the fault
    std::string skipped;       // why the fault could not be made
};

// Runs the drop in a child, which first makes the fault and names how.
ChildDrop DropInChild(const std::function<Drop(std::string& how)>& body, unsigned seconds = 60)
{
    // The body works on the child's memory, so what it writes to its how or to captured variables
    // never reaches the parent. Whatever the test needs afterwards has to be among the returned
    // records.
    const ChildResult result = RunInChild(
        [&] {
            std::string how;
            const Drop drop = body(how);
            return Encode(how, drop);
        },
        seconds);
    // A fault that could not be made is handed back for the caller to report, without failing the
    // test; any other failure of the child fails it here and returns neither a drop nor a reason.
    if (!result.skipped.empty())
        return {std::nullopt, result.skipped};
    if (!result.failure.empty() || result.records.size() < 3) {
        ADD_FAILURE() << "the child failed: " << result.failure;
        return {};
    }
    std::string how;
    Drop drop = Decode(result.records, how);
    ::testing::Test::RecordProperty("fault", how);
    std::cout << "fault made by " << how << "\n";
    return {drop, ""};
}

std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

// The bit count is a 16-bit little-endian field at offset 14 of the info header, which follows the
// 14-byte file header. Its low byte at 28 is enough for depths such as 8 and 24. The bytes must
// reach that far; there is no check.
int BitCountOfSource(const Source& source) { return (*source.bytes)[28]; }

// The name the driver is expected to choose. Appending, photo.bmp gives photo256.bmp with
// transcolor "0" and photo16.bmp with "1"; y.bmp has 8 bits and gives y16.bmp with either.
std::string OutputName(const Source& source, const Setting& setting)
{
    if (setting.naming == OutputNaming::Overwrite)
        return source.name;
    const bool sixteen = BitCountOfSource(source) == 8 || std::string(setting.transcolor) != "0";
    return Stem(source.name) + (sixteen ? "16.bmp" : "256.bmp");
}

// The line expected before the conversion. True colour with "0", appending, gives "selected
// photo.bmp(Full)->photo256.bmp(256)"; with "1", overwriting, it gives "selected
// photo.bmp(Full)->photo.bmp(16)". The colour count is worked out again here because an
// overwritten name does not show it.
std::string FileLine(const Source& source, const Setting& setting)
{
    const bool indexedSource = BitCountOfSource(source) == 8;
    const bool sixteen = indexedSource || std::string(setting.transcolor) != "0";
    return "selected " + std::string(source.name) + (indexedSource ? "(256)->" : "(Full)->") +
           OutputName(source, setting) + (sixteen ? "(16)" : "(256)");
}

// The line names the file that could not be written: the output.
std::string WriteFailureLine(const Source& source, const Setting& setting)
{
    return "selected " + OutputName(source, setting) + "の書き込みに失敗しました。";
}

struct WriteFaultRow {
    const char* name;
    Source source;
    Setting setting;
};

// Both depths with both namings. The tests that fit one naming skip the other's rows, so each of
// them still runs on both depths.
const WriteFaultRow writeFaultRows[] = {
    {"TrueColourTo256Appended", photo, {OutputNaming::AppendCount, "0"}},
    {"TrueColourTo16Overwriting", photo, {OutputNaming::Overwrite, "1"}},
    {"IndexedAppended", picture8, {OutputNaming::AppendCount, "0"}},
    {"IndexedOverwriting", picture8, {OutputNaming::Overwrite, "0"}},
};

// The write failed: the file's line and the failure's line, and the directory
// holds what it held before (extra: entries the test itself put there).
void ExpectNothingLost(const Drop& drop, const WriteFaultRow& row, std::map<std::string, std::string> extra = {})
{
    EXPECT_EQ(drop.outcome, FileOutcome::Failed);
    EXPECT_EQ(drop.lines, (std::vector<std::string>{FileLine(row.source, row.setting), WriteFailureLine(row.source, row.setting)}));
    extra[row.source.name] = Text(*row.source.bytes);
    EXPECT_EQ(drop.files, extra);
}

TEST(OutputFaults, UnwritableDirectoryLosesNothing)
{
    RowsNotMade notMade;
    for (const WriteFaultRow& row : writeFaultRows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const fs::path source = directory / row.source.name;
        WriteFile(source, *row.source.bytes);
        // Readable by nobody, should the child have to become nobody.
        fs::permissions(directory.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);

        // The fault is made in the child because a mount namespace and a change of user last for
        // the rest of a process; the parent must stay as it was for the next row.
        const ChildDrop child = DropInChild([&](std::string& how) {
            // Permission bits bind every user but the superuser; the superuser
            // gets a read-only mount, or becomes nobody.
            if (::geteuid() != 0) {
                fs::permissions(directory.path(), fs::perms::owner_write, fs::perm_options::remove);
                how = "permission bits";
            } else if (EnterOwnMountNamespace() && MountReadOnly(directory.path())) {
                how = "a read-only bind mount";
            } else if (BecomeNobody()) {
                how = "user nobody";
            } else {
                throw CannotMakeFault{"no read-only mount, no change of user"};
            }
            return DropFile(source, row.setting);
        });
        if (!child.skipped.empty()) {
            notMade.Add(row.name, child.skipped);
            continue;
        }
        if (child.drop)
            ExpectNothingLost(*child.drop, row);
    }
    notMade.Report();
}

TEST(OutputFaults, DirectoryAtTheOutputPathLosesNothing)
{
    for (const WriteFaultRow& row : writeFaultRows) {
        // When overwriting, the output path is the source itself, so no directory can stand there.
        if (row.setting.naming == OutputNaming::Overwrite)
            continue;
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const fs::path source = directory / row.source.name;
        WriteFile(source, *row.source.bytes);
        const fs::path taken = directory / OutputName(row.source, row.setting);
        fs::create_directory(taken);
        // FilesIn shows a directory as a mark alone, so this file is what reveals whether the
        // content of the directory survived.
        WriteFile(taken / "inside.txt", {'k', 'e', 'p', 't'});

        const Drop drop = DropFile(source, row.setting);

        ExpectNothingLost(drop, row, {{taken.filename().string(), directoryMark}});
        EXPECT_EQ(ReadFile(taken / "inside.txt"), (Bytes{'k', 'e', 'p', 't'}));
    }
}

// In the child: no file may grow past this many bytes, and a write past it
// fails instead of ending the process.
void LimitFileSize(rlim_t bytes)
{
    const rlimit fileSize{bytes, bytes};
    std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
        throw CannotMakeFault{"no file-size limit"};
}

TEST(OutputFaults, FullDiskLosesNothing)
{
    enum class Limit { SmallTmpfs, FileSizeLimit };
    RowsNotMade notMade;
    for (const Limit limit : {Limit::SmallTmpfs, Limit::FileSizeLimit}) {
        for (const WriteFaultRow& row : writeFaultRows) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(limit == Limit::SmallTmpfs ? "small tmpfs" : "file-size limit");
            TemporaryDirectory directory;
            const fs::path source = directory / row.source.name;
            if (limit == Limit::FileSizeLimit)
                WriteFile(source, *row.source.bytes);

            const ChildDrop child = DropInChild([&](std::string& how) {
                if (limit == Limit::SmallTmpfs) {
                    if (!EnterOwnMountNamespace() || !MountSmallTmpfs(directory.path(), 64 * 1024))
                        throw CannotMakeFault{"no tmpfs mount"};
                    how = "a 64 KiB tmpfs, filled";
                    WriteFile(source, *row.source.bytes);
                    // Fills every byte left, in ever smaller pieces.
                    std::FILE* filler = std::fopen((directory / "filler").c_str(), "wb");
                    for (std::size_t piece = 4096; filler != nullptr && piece > 0; piece /= 2)
                        while (std::fwrite(Bytes(piece).data(), 1, piece, filler) == piece && std::fflush(filler) == 0) {
                        }
                    if (filler != nullptr)
                        std::fclose(filler);
                } else {
                    // The output (918 bytes at least) cannot be written in full.
                    LimitFileSize(600);
                    how = "a file-size limit of 600 bytes";
                }
                Drop drop = DropFile(source, row.setting);
                drop.files.erase("filler");
                return drop;
            });
            if (!child.skipped.empty()) {
                notMade.Add(std::string(row.name) + (limit == Limit::SmallTmpfs ? ", small tmpfs" : ", file-size limit"),
                            child.skipped);
                continue;
            }
            if (child.drop)
                ExpectNothingLost(*child.drop, row);
        }
    }
    notMade.Report();
}

// A picture large enough to be written while its rows are still being
// mapped, whose write fails after its first rows are on disk: nothing is
// lost, as for a small one. (Compared by name and equality: the picture is
// too large to be printed should it differ.)
TEST(OutputFaults, LargePictureWhoseWriteFailsPartWayLosesNothing)
{
    Picture large = MakePicture(2048, 2048);
    for (int y = 0; y < 2048; ++y)
        for (int x = 0; x < 2048; ++x)
            large.at(x, y) = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y)};
    const Bytes largeBytes = TrueColourBmp(large);
    const Source largePhoto{"large.bmp", &largeBytes};
    RowsNotMade notMade;
    for (const WriteFaultRow& row : {WriteFaultRow{"Appended", largePhoto, {OutputNaming::AppendCount, "0"}},
                                     WriteFaultRow{"Overwriting", largePhoto, {OutputNaming::Overwrite, "1"}}}) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const fs::path source = directory / row.source.name;
        WriteFile(source, largeBytes);
        const ChildDrop child = DropInChild([&](std::string& how) {
            // Past the first slice of rows (1 MiB), short of the output (2 or 4 MiB).
            LimitFileSize(1'500'000);
            how = "a file-size limit of 1.5 MB";
            return DropFile(source, row.setting);
        });
        if (!child.skipped.empty()) {
            notMade.Add(row.name, child.skipped);
            continue;
        }
        if (!child.drop)
            continue;
        EXPECT_EQ(child.drop->outcome, FileOutcome::Failed);
        EXPECT_EQ(child.drop->lines, (std::vector<std::string>{FileLine(row.source, row.setting), WriteFailureLine(row.source, row.setting)}));
        std::vector<std::string> names;
        for (const auto& [name, content] : child.drop->files)
            names.push_back(name);
        EXPECT_EQ(names, std::vector<std::string>{row.source.name});
        EXPECT_TRUE(child.drop->files.begin()->second == Text(largeBytes)) << "the source changed";
    }
    notMade.Report();
}

TEST(OutputFaults, FailedRenameOverTheSourceKeepsTheSource)
{
    RowsNotMade notMade;
    for (const WriteFaultRow& row : writeFaultRows) {
        if (row.setting.naming == OutputNaming::AppendCount)
            continue;
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const fs::path source = directory / row.source.name;
        WriteFile(source, *row.source.bytes);

        const ChildDrop child = DropInChild([&](std::string& how) {
            // A mount point cannot be the target of a rename, while files beside it can still be
            // created. The write of the new content therefore succeeds and the fault falls on the
            // last step.
            if (EnterOwnMountNamespace() && MountOnItself(source)) {
                how = "the source mounted onto itself";
            } else {
                // In a sticky directory only the owner of a file may replace
                // it: nobody can write beside the source but not over it.
                fs::permissions(directory.path(), fs::perms::all | fs::perms::sticky_bit);
                // The user is changed after the permissions are set, because nobody does not own
                // the directory and could not change them.
                if (!BecomeNobody())
                    throw CannotMakeFault{"no mount, no change of user"};
                how = "a sticky directory, as user nobody";
            }
            return DropFile(source, row.setting);
        });
        if (!child.skipped.empty()) {
            notMade.Add(row.name, child.skipped);
            continue;
        }
        if (child.drop)
            ExpectNothingLost(*child.drop, row);
    }
    notMade.Report();
}

// The source is opened once, for its header read and its load: a removal or
// a replacement of the path in between does not reach the conversion, which
// converts the picture that was opened; a rewrite of the file in place is seen
// by the load, which refuses what the file now holds.
TEST(SourceFaults, SourceChangedBetweenItsHeaderReadAndItsLoadLosesNothing)
{
    const Bytes fourBit = HeadersOnlyBmp(8, 8, 4);
    struct Row {
        const char* name;
        Setting setting;
        std::function<void(const fs::path&)> change;
        std::string reason;  // empty: converted as opened
        std::map<std::string, std::string> filesBeside;  // besides what the conversion leaves
    };
    const Row rows[] = {
        {"DeletedWhileOverwriting", {OutputNaming::Overwrite, "0"}, [](const fs::path& path) { fs::remove(path); }, "", {}},
        {"ReplacedByADirectory", {OutputNaming::AppendCount, "0"}, [](const fs::path& path) {
             fs::remove(path);
             fs::create_directory(path);
         },
         "", {{"photo.bmp", directoryMark}}},
        {"RewrittenAsAnEightBitFile", {OutputNaming::Overwrite, "0"}, [](const fs::path& path) { WriteFile(path, indexed); },
         "は対応していない形式です。", {{"photo.bmp", Text(indexed)}}},
        {"RewrittenAsAFourBitFile", {OutputNaming::AppendCount, "1"}, [&](const fs::path& path) { WriteFile(path, fourBit); },
         "は対応していない形式です。", {{"photo.bmp", Text(fourBit)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory, reference;
        const fs::path source = directory / "photo.bmp";
        WriteFile(source, trueColour);
        WriteFile(reference / "photo.bmp", trueColour);

        // The second point lies between the file's line and its load.
        const Drop drop = DropFile(source, row.setting, [&](int point) {
            if (point == 2)
                row.change(source);
        });

        if (row.reason.empty()) {
            const Drop direct = DropFile(reference / "photo.bmp", row.setting);
            std::map<std::string, std::string> files = direct.files;
            for (const auto& [name, text] : row.filesBeside)
                files[name] = text;
            EXPECT_EQ(drop.outcome, FileOutcome::Converted);
            EXPECT_EQ(drop.lines, direct.lines);
            EXPECT_EQ(drop.files, files);
        } else {
            EXPECT_EQ(drop.outcome, FileOutcome::Failed);
            EXPECT_EQ(drop.lines, (std::vector<std::string>{FileLine(photo, row.setting), "selected photo.bmp" + row.reason}));
            EXPECT_EQ(drop.files, row.filesBeside);
        }
    }
}

TEST(SourceFaults, NamedPipeNamedLikeABitmapIsRefusedWithoutWaiting)
{
    // Opening a named pipe for reading waits for a writer, which never comes.
    TemporaryDirectory directory;
    const fs::path pipe = directory / "pipe.bmp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);

    // The child has 10 seconds in place of the usual 60: if the driver did wait on the pipe, the
    // child would fail and the test run would go on.
    const ChildDrop child = DropInChild(
        [&](std::string& how) {
            how = "a named pipe";
            return DropFile(pipe, {OutputNaming::AppendCount, "0"});
        },
        10);

    ASSERT_TRUE(child.drop) << "the drop did not return";
    EXPECT_EQ(child.drop->outcome, FileOutcome::Failed);
    // A single line is expected: the refusal comes at the header read, before a line with the
    // colour counts could be logged.
    EXPECT_EQ(child.drop->lines, std::vector<std::string>{"selected pipe.bmpは読み込めません。"});
    EXPECT_EQ(child.drop->files, (std::map<std::string, std::string>{{"pipe.bmp", pipeMark}}));
}

TEST(SourceFaults, SourceReplacedByAnotherPictureConvertsWhatTheLoadFinds)
{
    // The new picture has the same depth but is 3 by 7 pixels, not 40 by 40, so sizes kept from
    // the first header read would show in the output. The reference drop converts the same bytes
    // undisturbed, under the same file name in another directory, so lines and files can be
    // compared whole.
    const Bytes other = TrueColourBmp(MakePicture(3, 7, {1, 2, 3}));
    TemporaryDirectory directory, reference;
    WriteFile(directory / "photo.bmp", trueColour);
    WriteFile(reference / "photo.bmp", other);

    const Drop drop = DropFile(directory / "photo.bmp", {OutputNaming::AppendCount, "0"}, [&](int point) {
        if (point == 2)
            WriteFile(directory / "photo.bmp", other);
    });
    const Drop direct = DropFile(reference / "photo.bmp", {OutputNaming::AppendCount, "0"});

    EXPECT_EQ(drop.outcome, FileOutcome::Converted);
    EXPECT_EQ(drop.lines, direct.lines);
    EXPECT_EQ(drop.files, direct.files);
}

}  // namespace
}  // namespace pirokel::test
