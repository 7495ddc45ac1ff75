// One dropped path from the outside: what the log shows, where events are
// processed, when the setting is read, and which files stand in the directory
// afterwards.
#include "FakeDriverShell.h"
#include "WrittenBitmap.h"

#include "driver/ConversionDriver.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace pirokel::test {
namespace {

// The picture has three distinct colours in 3 x 2 pixels. Each row takes 9 bytes of pixel data
// padded to 12, which is why the LastRowMissing case cuts exactly 12 bytes off the end.
Bytes SmallTrueColour()
{
    Picture picture = MakePicture(3, 2, {10, 20, 30});
    picture.at(1, 0) = {200, 100, 50};
    picture.at(2, 1) = {0, 0, 0};
    return TrueColourBmp(picture);
}

// Colour table entries are stored blue first, so {30, 20, 10, 0} is the same colour as {10, 20,
// 30} in SmallTrueColour. Every pixel index stays within the three entries.
Bytes SmallIndexed()
{
    return IndexedBmp(3, 2, {{0, 0, 0, 0}, {30, 20, 10, 0}, {50, 100, 200, 0}}, {1, 2, 0, 2, 1, 1});
}

// Works on its own copy, so one good bitmap can serve as the base of several damaged ones. The
// write covers four bytes, so offset + 4 must not pass the end.
Bytes Patched(Bytes bytes, std::size_t offset, std::uint32_t value)
{
    WriteU32(bytes, offset, value);
    return bytes;
}

// Drops bytes from the end and leaves the headers as they were, so the file claims more pixel data
// than it holds. The count must not exceed the size, or the erase starts before the buffer.
Bytes Shortened(Bytes bytes, std::size_t by)
{
    bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(by), bytes.end());
    return bytes;
}

// One row of the table: the file and settings going in, then the log, outcome and directory
// listing that must come out. The log is compared whole, so an extra, missing or reordered call
// fails the case.
struct DroppedFileCase {
    // Becomes the last part of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string fileName;
    // An empty optional differs from empty content: with the first nothing is written to disk,
    // with the second there would be a file of zero bytes.
    std::optional<Bytes> content;  // none: no file at the path
    OutputNaming naming;
    std::string transcolor;
    std::vector<std::string> calls;
    FileOutcome outcome;
    // A file the driver creates unexpectedly shows up here as an extra entry. When overwriting,
    // the source name remains and only its bit count changes, for example from 24 to 8.
    std::map<std::string, int> filesAfter;  // name and bit count of every file left in the directory
};

// googletest finds this by argument type and uses it in failure messages, which would otherwise
// dump the raw bytes of the struct.
void PrintTo(const DroppedFileCase& row, std::ostream* out) { *out << row.name; }

// Prefixes that tell the two kinds of log line apart. Refusals because of the name or of 4-bit
// depth are expected as plain; conversions and failed reads are expected as selected.
const std::string selected = "selected ";
const std::string plain = "plain ";

// The expected logs fix the order of work. Events are processed once after the name is accepted
// and again after the conversion line. The setting is read only for true colour sources, once
// before that line and once after it; indexed sources go to 16 colours without it. Files that fail
// do so before the setting is read.
std::vector<DroppedFileCase> DroppedFileCases()
{
    const Bytes trueColour = SmallTrueColour();
    const Bytes indexed = SmallIndexed();
    // Uncompressed 16-bit pixels hold five bits per channel, so the first three values are pure
    // red, green and blue.
    const Bytes sixteenBit = MaskedBmp({16, 40, 0}, 3, 2, {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0, 0x4210});
    // The masks put red in the lowest byte, the reverse of the usual order, so the channels have
    // to be found through the masks.
    const Bytes thirtyTwoBit = MaskedBmp({32, 124, 3, {0xFF, 0xFF00, 0xFF0000}}, 3, 2, {1, 2, 3, 4, 5, 6});
    // Output names are cut at the last dot and get the count and a lower-case ending, so PHOTO.BMP
    // gives PHOTO256.bmp; without a dot the whole name is kept, so photobmp gives photobmp256.bmp.
    // The Patched offsets are header fields: 10 is the pixel data offset, 14 the header size, 18
    // the width and 30 the compression. The 40-byte file still lists as 24 bits because the bit
    // count lies at offset 28.
    return {
        {"TrueColourTo256Appended", "photo.bmp", trueColour, OutputNaming::AppendCount, "0",
         {"events", transcolorRead, selected + "photo.bmp(Full)->photo256.bmp(256)", "events", transcolorRead, paletteRead, ditherRead},
         FileOutcome::Converted, {{"photo.bmp", 24}, {"photo256.bmp", 8}}},
        {"TrueColourTo16Appended", "photo.bmp", trueColour, OutputNaming::AppendCount, "1",
         {"events", transcolorRead, selected + "photo.bmp(Full)->photo16.bmp(16)", "events", transcolorRead, paletteRead, ditherRead},
         FileOutcome::Converted, {{"photo.bmp", 24}, {"photo16.bmp", 4}}},
        {"TrueColourTo256Overwriting", "photo.bmp", trueColour, OutputNaming::Overwrite, "0",
         {"events", transcolorRead, selected + "photo.bmp(Full)->photo.bmp(256)", "events", transcolorRead, paletteRead, ditherRead},
         FileOutcome::Converted, {{"photo.bmp", 8}}},
        {"TrueColourTo16Overwriting", "photo.bmp", trueColour, OutputNaming::Overwrite, "1",
         {"events", transcolorRead, selected + "photo.bmp(Full)->photo.bmp(16)", "events", transcolorRead, paletteRead, ditherRead},
         FileOutcome::Converted, {{"photo.bmp", 4}}},
        {"IndexedAppendedWhateverTheSetting", "y.bmp", indexed, OutputNaming::AppendCount, "0",
         {"events", selected + "y.bmp(256)->y16.bmp(16)", "events", paletteRead, ditherRead},
         FileOutcome::Converted, {{"y.bmp", 8}, {"y16.bmp", 4}}},
        {"IndexedOverwriting", "y.bmp", indexed, OutputNaming::Overwrite, "1",
         {"events", selected + "y.bmp(256)->y.bmp(16)", "events", paletteRead, ditherRead},
         FileOutcome::Converted, {{"y.bmp", 4}}},
        {"UpperCaseName", "PHOTO.BMP", trueColour, OutputNaming::AppendCount, "0",
         {"events", transcolorRead, selected + "PHOTO.BMP(Full)->PHOTO256.bmp(256)", "events", transcolorRead, paletteRead, ditherRead},
         FileOutcome::Converted, {{"PHOTO.BMP", 24}, {"PHOTO256.bmp", 8}}},
        {"MixedCaseName", "photo.Bmp", indexed, OutputNaming::AppendCount, "0",
         {"events", selected + "photo.Bmp(256)->photo16.bmp(16)", "events", paletteRead, ditherRead},
         FileOutcome::Converted, {{"photo.Bmp", 8}, {"photo16.bmp", 4}}},
        {"BmpEndingWithoutItsDot", "x.abmp", trueColour, OutputNaming::AppendCount, "0",
         {"events", transcolorRead, selected + "x.abmp(Full)->x256.bmp(256)", "events", transcolorRead, paletteRead, ditherRead},
         FileOutcome::Converted, {{"x.abmp", 24}, {"x256.bmp", 8}}},
        {"OnlyTheLastDotCounts", "a.b.c.bmp", trueColour, OutputNaming::AppendCount, "1",
         {"events", transcolorRead, selected + "a.b.c.bmp(Full)->a.b.c16.bmp(16)", "events", transcolorRead, paletteRead, ditherRead},
         FileOutcome::Converted, {{"a.b.c.bmp", 24}, {"a.b.c16.bmp", 4}}},
        {"NoDotAtAll", "photobmp", trueColour, OutputNaming::AppendCount, "0",
         {"events", transcolorRead, selected + "photobmp(Full)->photobmp256.bmp(256)", "events", transcolorRead, paletteRead, ditherRead},
         FileOutcome::Converted, {{"photobmp", 24}, {"photobmp256.bmp", 8}}},
        {"FourBitRefused", "z.bmp", HeadersOnlyBmp(2, 2, 4), OutputNaming::AppendCount, "0",
         {"events", plain + "z.bmpは16色画像です。"},
         FileOutcome::PassedOver, {{"z.bmp", 4}}},
        {"NotABmpName", "notes.txt", trueColour, OutputNaming::AppendCount, "0",
         {plain + "notes.txtは変換できません。"},
         FileOutcome::PassedOver, {{"notes.txt", 24}}},
        {"OneBitSilent", "one.bmp", HeadersOnlyBmp(2, 2, 1), OutputNaming::AppendCount, "0", {"events"}, FileOutcome::PassedOver, {{"one.bmp", 1}}},
        {"TwoBitSilent", "two.bmp", HeadersOnlyBmp(2, 2, 2), OutputNaming::AppendCount, "0", {"events"}, FileOutcome::PassedOver, {{"two.bmp", 2}}},
        {"SixtyFourBitSilent", "wide.bmp", HeadersOnlyBmp(2, 2, 64), OutputNaming::AppendCount, "0", {"events"}, FileOutcome::PassedOver, {{"wide.bmp", 64}}},
        {"SixteenBitAsTrueColourTo256", "sixteen.bmp", sixteenBit, OutputNaming::AppendCount, "0",
         {"events", transcolorRead, selected + "sixteen.bmp(Full)->sixteen256.bmp(256)", "events", transcolorRead, paletteRead, ditherRead},
         FileOutcome::Converted, {{"sixteen.bmp", 16}, {"sixteen256.bmp", 8}}},
        {"ThirtyTwoBitAsTrueColourTo16Overwriting", "deep.bmp", thirtyTwoBit, OutputNaming::Overwrite, "1",
         {"events", transcolorRead, selected + "deep.bmp(Full)->deep.bmp(16)", "events", transcolorRead, paletteRead, ditherRead},
         FileOutcome::Converted, {{"deep.bmp", 4}}},
        {"ThirtyTwoBitWithoutItsRows", "bare32.bmp", HeadersOnlyBmp(2, 2, 32), OutputNaming::AppendCount, "0",
         {"events", selected + "bare32.bmpは対応していない形式です。"},
         FileOutcome::Failed, {{"bare32.bmp", 32}}},
        {"MissingFile", "missing.bmp", std::nullopt, OutputNaming::AppendCount, "0",
         {"events", selected + "missing.bmpは読み込めません。"},
         FileOutcome::Failed, {}},
        {"ShorterThanHeaders", "short.bmp", Bytes(trueColour.begin(), trueColour.begin() + 40), OutputNaming::AppendCount, "0",
         {"events", selected + "short.bmpは読み込めません。"},
         FileOutcome::Failed, {{"short.bmp", 24}}},
        {"Compressed", "packed.bmp", Patched(trueColour, 30, 1), OutputNaming::AppendCount, "0",
         {"events", selected + "packed.bmpは対応していない形式です。"},
         FileOutcome::Failed, {{"packed.bmp", 24}}},
        {"UnknownHeaderSize", "header.bmp", Patched(trueColour, 14, 20), OutputNaming::AppendCount, "0",
         {"events", selected + "header.bmpは対応していない形式です。"},
         FileOutcome::Failed, {{"header.bmp", 24}}},
        {"PixelOffsetInsideHeaders", "offset.bmp", Patched(trueColour, 10, 20), OutputNaming::AppendCount, "0",
         {"events", selected + "offset.bmpは対応していない形式です。"},
         FileOutcome::Failed, {{"offset.bmp", 24}}},
        {"ZeroWidth", "narrow.bmp", Patched(trueColour, 18, 0), OutputNaming::AppendCount, "0",
         {"events", selected + "narrow.bmpは対応していない形式です。"},
         FileOutcome::Failed, {{"narrow.bmp", 24}}},
        {"LastRowMissing", "cut.bmp", Shortened(trueColour, 12), OutputNaming::AppendCount, "0",
         {"events", selected + "cut.bmpは対応していない形式です。"},
         FileOutcome::Failed, {{"cut.bmp", 24}}},
        {"IndexedWithoutColourTable", "bare.bmp", HeadersOnlyBmp(2, 2, 8), OutputNaming::AppendCount, "0",
         {"events", selected + "bare.bmpは対応していない形式です。"},
         FileOutcome::Failed, {{"bare.bmp", 8}}},
    };
}

class DroppedFile : public testing::TestWithParam<DroppedFileCase> {};

// Each case gets its own directory, workspace and shell, so neither files nor log lines carry over
// from one row to the next.
TEST_P(DroppedFile, LogsProcessesEventsAndWritesAsItsFormSays)
{
    const DroppedFileCase& row = GetParam();
    TemporaryDirectory directory;
    const std::string path = (directory / row.fileName).string();
    // Skipped for the missing file, whose path then names nothing on disk.
    if (row.content)
        WriteFile(path, *row.content);
    auto workspace = std::make_unique<ConversionWorkspace>();
    FakeDriverShell shell;
    shell.naming = row.naming;
    shell.transcolor = {row.transcolor};

    const FileOutcome outcome = ConversionDriver(*workspace, shell).ConvertDroppedFile(path);

    EXPECT_EQ(shell.calls, row.calls);
    EXPECT_EQ(outcome, row.outcome);
    EXPECT_EQ(FilesIn(directory.path()), row.filesAfter);
    // The directory listing records only bit counts, so the bytes are compared here as well.
    // Testing the optional first keeps the missing file from being read or dereferenced.
    if (row.content && outcome != FileOutcome::Converted) {
        EXPECT_EQ(ReadFile(path), *row.content) << "a file that is not converted stays as it was";
    }
    // Taken from the expected log, not the actual one. A refused name is logged before any events
    // are processed, so a first entry of "events" marks a name that was accepted.
    const bool passedExtensionTest = !row.calls.empty() && row.calls.front() == "events";
    // The path is stored as soon as the name is accepted, so this holds for missing and damaged
    // files too.
    if (passedExtensionTest) {
        EXPECT_EQ(workspace->sourcePath, path);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DroppedFile, testing::ValuesIn(DroppedFileCases()),
                         [](const testing::TestParamInfo<DroppedFileCase>& testCase) { return testCase.param.name; });

// None of these paths is created on disk: the name alone decides. The test looks at the last three
// characters, so photo.bm fails although it has a dot, "mp" and the empty path are too short, and
// full-width letters do not match.
TEST(DroppedFileName, EndingOtherThanBmpIsRefusedWithoutTouchingAnything)
{
    struct Row {
        std::string path;
        std::string line;
    };
    const std::vector<Row> rows = {
        {"notes.txt", "notes.txtは変換できません。"},
        {"/pics/photo.bmp.txt", "photo.bmp.txtは変換できません。"},
        {"/pics/photo.bm", "photo.bmは変換できません。"},
        {"mp", "mpは変換できません。"},
        {"", "は変換できません。"},
        {"/pics/写真.ｂｍｐ", "写真.ｂｍｐは変換できません。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        auto workspace = std::make_unique<ConversionWorkspace>();
        // A marker value: if a refused path were stored, the last check in the loop would see it
        // change.
        workspace->sourcePath = "earlier.bmp";
        FakeDriverShell shell;
        EXPECT_EQ(ConversionDriver(*workspace, shell).ConvertDroppedFile(row.path), FileOutcome::PassedOver);
        // Comparing the whole log shows that no events were processed and no setting was read. The
        // line names only the last part of the path, without /pics/.
        EXPECT_EQ(shell.calls, std::vector<std::string>{plain + row.line});
        EXPECT_EQ(workspace->sourcePath, "earlier.bmp");
    }
}

// The file name has no dot, so the last dot of the full path is the one in d.x. Cutting there
// would turn d.x/photobmp into d256.bmp beside the directory.
TEST(DroppedFileName, DotInADirectoryIsNeverCutAt)
{
    TemporaryDirectory directory;
    std::filesystem::create_directory(directory / "d.x");
    const std::string path = (directory / "d.x" / "photobmp").string();
    WriteFile(path, SmallTrueColour());
    auto workspace = std::make_unique<ConversionWorkspace>();
    // Left at its defaults, which the expected name relies on: the count is appended and the
    // setting gives 256 colours.
    FakeDriverShell shell;

    EXPECT_EQ(ConversionDriver(*workspace, shell).ConvertDroppedFile(path), FileOutcome::Converted);

    EXPECT_EQ(shell.calls.at(2), selected + "photobmp(Full)->photobmp256.bmp(256)");
    EXPECT_EQ(FilesIn(directory / "d.x"), (std::map<std::string, int>{{"photobmp", 24}, {"photobmp256.bmp", 8}}));
    // The outer directory must still hold nothing but d.x, which rules out output written one
    // level too high.
    EXPECT_EQ(FilesIn(directory.path()), (std::map<std::string, int>{{"d.x", directoryMark}}));
}

// The 4-bit file goes first so that the marker text is still in place when it is checked; the
// 8-bit file then replaces it with the full path of y16.bmp, not just the name.
TEST(DroppedFileName, OutputPathIsHandedBackForConvertedFormsOnly)
{
    TemporaryDirectory directory;
    WriteFile(directory / "y.bmp", SmallIndexed());
    WriteFile(directory / "z.bmp", HeadersOnlyBmp(2, 2, 4));
    auto workspace = std::make_unique<ConversionWorkspace>();
    FakeDriverShell shell;
    ConversionDriver driver(*workspace, shell);

    std::string outputPath = "untouched";
    driver.ConvertBitmapFile((directory / "z.bmp").string(), outputPath);
    EXPECT_EQ(outputPath, "untouched");
    driver.ConvertBitmapFile((directory / "y.bmp").string(), outputPath);
    EXPECT_EQ(outputPath, (directory / "y16.bmp").string());
}

// The value is read as a real number, so 0.5 counts as non-zero where an integer reading would
// stop at 0. Leading spaces and trailing text are ignored, a negative number counts as non-zero,
// and text without a number counts as zero.
TEST(TranscolorSetting, LeadingNumberNonZeroMeansSixteenColours)
{
    struct Row {
        std::string value;
        int colours;
    };
    const std::vector<Row> rows = {
        {"0", 256}, {"", 256}, {"abc", 256}, {"0.0", 256}, {" 0 (256 colours)", 256},
        {"1", 16}, {"2", 16}, {"-1", 16}, {"0.5", 16}, {" 1 (16 colours)", 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("Transcolor=\"" + row.value + "\"");
        TemporaryDirectory directory;
        WriteFile(directory / "photo.bmp", SmallTrueColour());
        auto workspace = std::make_unique<ConversionWorkspace>();
        FakeDriverShell shell;
        shell.transcolor = {row.value};

        ConversionDriver(*workspace, shell).ConvertDroppedFile((directory / "photo.bmp").string());

        const std::string count = std::to_string(row.colours);
        // Index 2 is the conversion line, because "events" and the first reading of the setting
        // come before it for a true colour source.
        EXPECT_EQ(shell.calls.at(2), selected + "photo.bmp(Full)->photo" + count + ".bmp(" + count + ")");
        // Confirms that the file matches the log: 16 colours are stored in 4 bits per pixel and
        // 256 in 8.
        EXPECT_EQ(BitCountOf(directory / ("photo" + count + ".bmp")), row.colours == 16 ? 4 : 8);
    }
}

}  // namespace
}  // namespace pirokel::test
