// In append mode the file at the output name is replaced only when it can be
// an earlier output of the same conversion; a user's own file that happens to
// carry the name stays as it is, with one line, and the run goes on.
#include "driver/ConversionDriver.h"
#include "tests/driver/FakeDriverShell.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pirokel::test {
namespace {

namespace fs = std::filesystem;

// Builds small BMP files in memory, sets one of them at the path a conversion would write to, and
// checks through a real driver with a fake shell whether that file is replaced. The source goes in
// first, then the standing file. BeginRun hears the paths of the run before ConvertDroppedFile
// handles the source, since one of the refusals depends on that list. The verdict is read from the
// returned outcome, the shell's recorded calls and the bytes left on disk.
const Bytes trueColour = TrueColourBmp(MakePicture(8, 4, {10, 20, 30}));
const Bytes otherTrueColour = TrueColourBmp(MakePicture(8, 4, {200, 20, 30}));
const Bytes eightBit = IndexedBmp(8, 4, {{0, 0, 0, 0}, {9, 9, 9, 0}}, std::vector<std::uint8_t>(32, 1));
// The 8 pixels of a row take 4 bytes at 4 bits each, which needs no padding, so 16 * 4 + 4 * 4
// adds 80 zero bytes and the file has its full length.
const Bytes fourBit = [] {
    Bytes bytes = HeadersOnlyBmp(8, 4, 4);
    bytes.resize(bytes.size() + 16 * 4 + 4 * 4, 0);  // the colour table and the rows
    return bytes;
}();
// At 200 bytes it is longer than the 54 bytes of BMP headers, so it is the content and not a short
// length that marks it as no bitmap.
const Bytes notABitmap(200, 'x');

enum class Outcome { Replaced, LeftAsItIs };

TEST(OutputGuard, AppendModeReplacesOnlyWhatCanBeAnEarlierOutput)
{
    struct Row {
        const char* name;
        const Bytes* source;
        const char* transcolor;
        const char* outputName;
        const Bytes* standing;  // what stands at the output name
        // Puts the output path in the list given to BeginRun. The last row differs from the first
        // in nothing else that matters, so the list alone turns Replaced into LeftAsItIs.
        bool outputIsInTheRun;
        Outcome outcome;
    };
    const Row rows[] = {
        {"Earlier256ColourOutputIsReplaced", &trueColour, "0", "photo256.bmp", &eightBit, false, Outcome::Replaced},
        {"Earlier16ColourOutputIsReplaced", &trueColour, "1", "photo16.bmp", &fourBit, false, Outcome::Replaced},
        {"Earlier16ColourOutputOfAnIndexedSourceIsReplaced", &eightBit, "0", "photo16.bmp", &fourBit, false,
         Outcome::Replaced},
        {"TrueColourPictureAtA16ColourNameStays", &trueColour, "1", "photo16.bmp", &otherTrueColour, false,
         Outcome::LeftAsItIs},
        {"EightBitPictureAtA16ColourNameStays", &trueColour, "1", "photo16.bmp", &eightBit, false, Outcome::LeftAsItIs},
        {"TrueColourPictureAtA256ColourNameStays", &trueColour, "0", "photo256.bmp", &otherTrueColour, false,
         Outcome::LeftAsItIs},
        {"FourBitPictureAtA256ColourNameStays", &trueColour, "0", "photo256.bmp", &fourBit, false, Outcome::LeftAsItIs},
        {"FileThatIsNoBitmapStays", &trueColour, "0", "photo256.bmp", &notABitmap, false, Outcome::LeftAsItIs},
        {"PathOfTheSameRunStaysThoughOfTheOutputsKind", &trueColour, "0", "photo256.bmp", &eightBit, true,
         Outcome::LeftAsItIs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const fs::path source = directory / "photo.bmp";
        const fs::path output = directory / row.outputName;
        WriteFile(source, *row.source);
        WriteFile(output, *row.standing);

        auto workspace = std::make_unique<ConversionWorkspace>();
        FakeDriverShell shell;
        shell.transcolor = {row.transcolor};
        ConversionDriver driver(*workspace, shell);
        // The source is listed in every row, as it is itself a file of the run.
        std::vector<std::string> runPaths{source.string()};
        if (row.outputIsInTheRun)
            runPaths.push_back(output.string());
        driver.BeginRun(runPaths);
        const FileOutcome outcome = driver.ConvertDroppedFile(source.string());

        if (row.outcome == Outcome::Replaced) {
            EXPECT_EQ(outcome, FileOutcome::Converted) << shell.calls.back();
            // The standing pictures hold other colours than the source, so a real conversion
            // cannot happen to produce the same bytes.
            EXPECT_NE(ReadFile(output), *row.standing);
        } else {
            EXPECT_EQ(outcome, FileOutcome::Failed);
            // Being the last call recorded, the refusal line also shows that the shell was asked
            // for nothing after it.
            EXPECT_EQ(shell.calls.back(), std::string("selected ") + row.outputName + "は既にあるため書き込みませんでした。");
            EXPECT_EQ(ReadFile(output), *row.standing) << "the file at the output name is left as it is";
        }
        EXPECT_EQ(ReadFile(source), *row.source);
    }
}

// The name is the stem "img1" with 256 appended, and the standing file is 8-bit, a kind that
// append mode would otherwise replace. The refusal therefore has to come from recognising the
// run's second path, whose text differs from the output path because joining paths keeps the "."
// entry.
TEST(OutputGuard, APathOfTheRunIsKnownByTheFileItNamesNotOnlyByItsSpelling)
{
    TemporaryDirectory directory;
    const fs::path source = directory / "img1.bmp";
    const fs::path output = directory / "img1256.bmp";
    WriteFile(source, trueColour);
    WriteFile(output, eightBit);
    auto workspace = std::make_unique<ConversionWorkspace>();
    FakeDriverShell shell;
    ConversionDriver driver(*workspace, shell);
    // The same file, named through the folder's "." entry.
    driver.BeginRun({source.string(), (directory / "." / "img1256.bmp").string()});

    EXPECT_EQ(driver.ConvertDroppedFile(source.string()), FileOutcome::Failed);
    EXPECT_EQ(ReadFile(output), eightBit);
}

TEST(OutputGuard, OverwriteModeIsUnchanged)
{
    TemporaryDirectory directory;
    const fs::path source = directory / "photo.bmp";
    WriteFile(source, trueColour);
    auto workspace = std::make_unique<ConversionWorkspace>();
    FakeDriverShell shell;
    shell.naming = OutputNaming::Overwrite;
    ConversionDriver driver(*workspace, shell);
    driver.BeginRun({source.string()});

    EXPECT_EQ(driver.ConvertDroppedFile(source.string()), FileOutcome::Converted) << shell.calls.back();
    // Byte 28 is the low byte of the header's bit count. It reads 8 once the true-colour source
    // has been converted in place, although that same path was listed in the run.
    EXPECT_EQ(ReadFile(source)[28], 8);
}

}  // namespace
}  // namespace pirokel::test
