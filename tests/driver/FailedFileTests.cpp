// Files that get as far as their conversion and fail there: the load finds the
// open file rewritten or cut short since its headers were read, or the output
// cannot be put in place. Each gets one selected line and leaves everything as
// it was; a file removed since it was opened still converts.
#include "FakeDriverShell.h"
#include "WrittenBitmap.h"

#include "core/MappedSource.h"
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
    TemporaryDirectory directory;
    auto workspace = std::make_unique<ConversionWorkspace>();
    FakeDriverShell shell;
    ConversionDriver driver(*workspace, shell);
    std::string outputPath;

    EXPECT_EQ(driver.ConvertBitmapFile((directory / "gone.bmp").string(), outputPath), FileOutcome::Failed);

    EXPECT_EQ(shell.calls, std::vector<std::string>{"selected gone.bmpは読み込めません。"});
    EXPECT_TRUE(FilesIn(directory.path()).empty());
}

// The source is opened once: removed while events ran, it still converts as
// opened; rewritten in place, it is described again, and a file cut short or
// no longer one the loads take gets its line.
TEST(ConversionLoad, SourceChangedWhileEventsRanIsCaughtByTheLoad)
{
    struct Row {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
        std::string line;  // empty: converted
        std::map<std::string, int> filesAfter;
    };
    const std::vector<Row> rows = {
        {"Deleted", [](const std::filesystem::path& path) { std::filesystem::remove(path); }, "", {{"photo256.bmp", 8}}},
        {"CutShort", [](const std::filesystem::path& path) { std::filesystem::resize_file(path, 70); },
         "photo.bmpは対応していない形式です。", {{"photo.bmp", 24}}},
        {"NowCompressed", [](const std::filesystem::path& path) {
             Bytes bytes = ReadFile(path);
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
        int eventPoints = 0;
        // The second point lies between the file's line and its load.
        shell.onEvents = [&] {
            if (++eventPoints == 2)
                row.change(path);
        };

        const FileOutcome outcome = ConversionDriver(*workspace, shell).ConvertDroppedFile(path.string());

        std::vector<std::string> calls{"events", transcolorRead, "selected photo.bmp(Full)->photo256.bmp(256)", "events"};
        if (row.line.empty()) {
            EXPECT_EQ(outcome, FileOutcome::Converted);
            calls.insert(calls.end(), {transcolorRead, paletteRead, ditherRead});
        } else {
            EXPECT_EQ(outcome, FileOutcome::Failed);
            calls.push_back("selected " + row.line);
        }
        EXPECT_EQ(shell.calls, calls);
        EXPECT_EQ(FilesIn(directory.path()), row.filesAfter);
    }
}

// Cut short by another program between its load and its passes, a source the
// load mapped reads as zeros where it was cut: the file gets the line that it
// could not be read, and no output is written from what the passes made.
TEST(ConversionLoad, SourceCutShortDuringItsConversionIsNotWritten)
{
    Picture picture = MakePicture(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            picture.at(x, y) = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x + y)};
    const Bytes source = TrueColourBmp(picture);
    struct Row {
        const char* transcolor;
        std::uintmax_t cutTo;
    };
    // The program installs the guard in its main; so does this test, which maps.
    ASSERT_TRUE(InstallMappedSourceGuard());
    for (const Row row : {Row{"0", 54}, Row{"1", 10000}, Row{"0", 0}}) {
        SCOPED_TRACE(std::string("Transcolor ") + row.transcolor + ", cut to " + std::to_string(row.cutTo));
        TemporaryDirectory directory;
        const auto path = directory / "photo.bmp";
        WriteFile(path, source);
        auto workspace = std::make_unique<ConversionWorkspace>();
        FakeDriverShell shell;
        shell.transcolor = {row.transcolor};
        shell.onTranscolorRead = [&](int read) {
            if (read == 2)
                std::filesystem::resize_file(path, row.cutTo);
        };

        EXPECT_EQ(ConversionDriver(*workspace, shell).ConvertDroppedFile(path.string()), FileOutcome::Failed);

        ASSERT_FALSE(shell.calls.empty());
        EXPECT_EQ(shell.calls.back(), "selected photo.bmpは読み込めません。");
        EXPECT_EQ(FilesIn(directory.path()), (std::map<std::string, int>{{"photo.bmp", row.cutTo >= 30 ? 24 : 0}}));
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
        WriteFile(directory / row.outputName / "keep.txt", {1, 2, 3});
        auto workspace = std::make_unique<ConversionWorkspace>();
        FakeDriverShell shell;
        shell.transcolor = {row.transcolor};

        EXPECT_EQ(ConversionDriver(*workspace, shell).ConvertDroppedFile((directory / row.sourceName).string()), FileOutcome::Failed);

        ASSERT_FALSE(shell.calls.empty());
        // The line names the file that could not be written.
        EXPECT_EQ(shell.calls.back(), "selected " + row.outputName + "の書き込みに失敗しました。");
        EXPECT_EQ(ReadFile(directory / row.sourceName), row.source);
        EXPECT_EQ(FilesIn(directory.path()), (std::map<std::string, int>{{row.sourceName, BitCountOf(directory / row.sourceName)},
                                                                          {row.outputName, directoryMark}}));
        EXPECT_EQ(ReadFile(directory / row.outputName / "keep.txt"), (Bytes{1, 2, 3}));
    }
}

}  // namespace
}  // namespace pirokel::test
