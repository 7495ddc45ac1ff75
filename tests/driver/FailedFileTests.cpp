// Files that get as far as their conversion and fail there: the load finds the
// file gone or changed since its headers were read, or the output cannot be
// put in place. Each gets one selected line and leaves everything as it was.
#include "FakeDriverShell.h"
#include "WrittenBitmap.h"

#include "driver/ConversionDriver.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace pirokel::test {
namespace {

// Makes conversions fail at their two late stages, loading the source and putting the output in
// place, and checks the log line, the outcome and the directory afterwards. The load is tested by
// calling the conversion methods directly on a missing file, and by changing a dropped file from
// the shell's event hook once its headers have been accepted. The write is tested by occupying the
// output's name with a directory. Both sources below are constants shared by the tests, which
// write them into a temporary directory of their own for each row.
const Bytes trueColourSource = TrueColourBmp(MakePicture(5, 3, {200, 100, 50}));
const Bytes indexedSource = IndexedBmp(2, 2, {{0, 0, 0, 0}, {50, 100, 200, 0}}, {1, 0, 0, 1});

TEST(ConversionLoad, MissingSourceGetsItsLineAndNothingIsWritten)
{
    using Conversion = FileOutcome (ConversionDriver::*)(const std::string&, const std::string&);
    // Member pointers let both conversions share one body. They are called without
    // ConvertDroppedFile, so no event point or earlier header check comes before the load.
    const std::vector<std::pair<const char*, Conversion>> rows = {
        {"ConvertTrueColour", &ConversionDriver::ConvertTrueColour},
        {"ConvertIndexed", &ConversionDriver::ConvertIndexed},
    };
    for (const auto& [name, conversion] : rows) {
        SCOPED_TRACE(name);
        TemporaryDirectory directory;
        auto workspace = std::make_unique<ConversionWorkspace>();
        FakeDriverShell shell;
        ConversionDriver driver(*workspace, shell);

        const FileOutcome outcome = (driver.*conversion)((directory / "gone.bmp").string(), (directory / "gone16.bmp").string());

        EXPECT_EQ(outcome, FileOutcome::Failed);
        // The single line also shows that the setting is not read once the load has failed.
        EXPECT_EQ(shell.calls, std::vector<std::string>{"selected gone.bmpは読み込めません。"});
        EXPECT_TRUE(FilesIn(directory.path()).empty());
    }
}

TEST(ConversionLoad, SourceChangedWhileEventsRanIsCaughtByTheLoad)
{
    struct Row {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
        std::string line;
        std::map<std::string, int> filesAfter;
    };
    // A 5-pixel row is 15 bytes padded to 16, so 70 bytes keep the 54 bytes of headers and one row
    // of three. The headers still read well, hence the format message instead of the unreadable
    // one, and the bit count is still 24.
    const std::vector<Row> rows = {
        {"Deleted", [](const std::filesystem::path& path) { std::filesystem::remove(path); },
         "photo.bmpは読み込めません。", {}},
        {"CutShort", [](const std::filesystem::path& path) { std::filesystem::resize_file(path, 70); },
         "photo.bmpは対応していない形式です。", {{"photo.bmp", 24}}},
        {"NowCompressed", [](const std::filesystem::path& path) {
             Bytes bytes = ReadFile(path);
             // Offset 30 is the low byte of the compression field, which turns an uncompressed
             // file into one marked as run-length encoded.
             bytes.at(30) = 1;
             WriteFile(path, bytes);
         },
         "photo.bmpは対応していない形式です。", {{"photo.bmp", 24}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const auto path = directory / "photo.bmp";
        WriteFile(path, trueColourSource);
        auto workspace = std::make_unique<ConversionWorkspace>();
        FakeDriverShell shell;
        // Counting makes the change happen exactly once. At the first point it would come before
        // the headers are read, and the file would be refused without its conversion line.
        int eventPoints = 0;
        // The second point lies between the file's line and its load.
        shell.onEvents = [&] {
            if (++eventPoints == 2)
                row.change(path);
        };

        EXPECT_EQ(ConversionDriver(*workspace, shell).ConvertDroppedFile(path.string()), FileOutcome::Failed);

        // The conversion line is already out when the load fails, so the file gets a second line,
        // and the setting is not read again.
        EXPECT_EQ(shell.calls, (std::vector<std::string>{"events", transcolorRead, "selected photo.bmp(Full)->photo256.bmp(256)",
                                                         "events", "selected " + row.line}));
        EXPECT_EQ(FilesIn(directory.path()), row.filesAfter);
    }
}

TEST(ConversionWrite, FailedWriteIsLoggedAndLeavesSourceAndTargetAsTheyWere)
{
    struct Row {
        const char* name;
        std::string sourceName;
        Bytes source;
        std::string transcolor;
        std::string outputName;
    };
    // The indexed row ends at 16 colours even with the setting at "0", which matters only for
    // true-colour sources.
    const std::vector<Row> rows = {
        {"TrueColourTo256", "photo.bmp", trueColourSource, "0", "photo256.bmp"},
        {"TrueColourTo16", "photo.bmp", trueColourSource, "1", "photo16.bmp"},
        {"IndexedTo16", "y.bmp", indexedSource, "0", "y16.bmp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        WriteFile(directory / row.sourceName, row.source);
        // A directory in the output's place: nothing can be renamed over it.
        std::filesystem::create_directory(directory / row.outputName);
        // With a file inside, the directory cannot be cleared by a plain remove either, and its
        // bytes show later that the contents survived.
        WriteFile(directory / row.outputName / "keep.txt", {1, 2, 3});
        auto workspace = std::make_unique<ConversionWorkspace>();
        FakeDriverShell shell;
        shell.transcolor = {row.transcolor};

        EXPECT_EQ(ConversionDriver(*workspace, shell).ConvertDroppedFile((directory / row.sourceName).string()), FileOutcome::Failed);

        // Stops the test here if nothing was recorded, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(shell.calls.empty());
        EXPECT_EQ(shell.calls.back(), "selected " + row.sourceName + "の書き込みに失敗しました。");
        EXPECT_EQ(ReadFile(directory / row.sourceName), row.source);
        // The complete listing also rules out a leftover temporary file beside the source.
        EXPECT_EQ(FilesIn(directory.path()), (std::map<std::string, int>{{row.sourceName, BitCountOf(directory / row.sourceName)},
                                                                          {row.outputName, directoryMark}}));
        EXPECT_EQ(ReadFile(directory / row.outputName / "keep.txt"), (Bytes{1, 2, 3}));
    }
}

}  // namespace
}  // namespace pirokel::test
