// Which passes a file goes through, seen in the file that comes out: an exact
// result keeps every colour in the order first met, a popularity result maps
// colours onto their bins' entries.
#include "FakeDriverShell.h"
#include "WrittenBitmap.h"

#include "driver/ConversionDriver.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>

namespace pirokel::test {
namespace {

// Converts small pictures with exactly chosen colours and works out from the written pixels and
// colour table which reduction the driver used. PassCases lists the colours, SourceFile encodes
// them as a BMP, and the parameterised test converts that file in place and compares it with the
// list pixel by pixel. List and comparison both count rows from the bottom, as the file stores
// them. A second test scripts two different answers for one setting and checks which step of the
// conversion uses which.
enum class Reduction { Exact, Popularity };
enum class Source { TrueColour, Indexed };

struct PassCase {
    const char* name;
    Source source;
    int width;
    int height;
    // Must hold width * height colours, because SourceFile and the test index it by stored * width
    // + x without a check.
    std::vector<Colour> colours;  // every pixel in storage order, bottom row first
    std::string transcolor;
    int bitCount;
    Reduction reduction;
};

void PrintTo(const PassCase& row, std::ostream* out) { *out << row.name; }

// Entry 0 of the output table holds black beforehand, so black uses up no room among the new
// colours.
constexpr Colour black{0, 0, 0};

// count distinct colours, none black, the red channel rising by step from
// firstRed; with blackAt, black is put in at that pixel.
std::vector<Colour> DistinctColours(int count, int firstRed, int step, std::uint8_t blue, std::optional<int> blackAt = {})
{
    // The colours stay distinct only while firstRed + i * step is at most 255, as the cast would
    // wrap beyond that. A count of 256 from 0 by 1 just fits, ending at red 255. A blue above 0
    // keeps the colour with red 0 from being black.
    std::vector<Colour> colours;
    for (int i = 0; i < count; ++i) {
        // Black goes in before colour i and does not replace it, so the list grows by one: 255
        // colours with black at 100 make the 256 pixels of a 16 × 16 picture. An empty blackAt
        // equals no i.
        if (blackAt == i)
            colours.push_back(black);
        colours.push_back({static_cast<std::uint8_t>(firstRed + i * step), 0, blue});
    }
    return colours;
}

Bytes SourceFile(const PassCase& row)
{
    if (row.source == Source::TrueColour) {
        Picture picture = MakePicture(row.width, row.height);
        // Picture rows count from the top and the list from the bottom, hence the flip: with 16
        // rows, stored row 0 goes to y 15.
        for (int stored = 0; stored < row.height; ++stored)
            for (int x = 0; x < row.width; ++x)
                picture.at(x, row.height - 1 - stored) = row.colours[static_cast<std::size_t>(stored * row.width + x)];
        return TrueColourBmp(picture);
    }
    std::vector<RGBQUAD> table;
    std::vector<std::uint8_t> indices(row.colours.size());
    for (int stored = 0; stored < row.height; ++stored) {
        for (int x = 0; x < row.width; ++x) {
            const Colour& colour = row.colours[static_cast<std::size_t>(stored * row.width + x)];
            const RGBQUAD quad{colour.blue, colour.green, colour.red, 0};
            auto found = std::find_if(table.begin(), table.end(), [&](const RGBQUAD& entry) {
                return entry.rgbBlue == quad.rgbBlue && entry.rgbGreen == quad.rgbGreen && entry.rgbRed == quad.rgbRed;
            });
            // A colour met for the first time is appended, so the table follows the order of the
            // pixels. Taking insert's result matters, since growing the vector invalidates the old
            // iterator and the index is computed from it below. Indices are one byte, which limits
            // a case to 256 distinct colours.
            if (found == table.end())
                found = table.insert(table.end(), quad);
            indices[static_cast<std::size_t>((row.height - 1 - stored) * row.width + x)] = static_cast<std::uint8_t>(found - table.begin());
        }
    }
    return IndexedBmp(row.width, row.height, table, indices);
}

// Two colours with equal masked channels lie in the same bin. With 0xE0, 31 becomes 0 and shares
// black's bin; with 0xF0 it becomes 16 and does not.
Colour Masked(Colour colour, std::uint8_t mask)
{
    return {static_cast<std::uint8_t>(colour.red & mask), static_cast<std::uint8_t>(colour.green & mask),
            static_cast<std::uint8_t>(colour.blue & mask)};
}

// The cases sit on both sides of the limit: with entry 0 taken, a table of 256 has room for 255
// new colours and one of 16 for 15.
std::vector<PassCase> PassCases()
{
    return {
        // 255 new colours plus black, which entry 0 already holds: fits.
        {"TrueColour255NewColoursAndBlackStayExact", Source::TrueColour, 16, 16,
         DistinctColours(255, 0, 1, 1, 100), "0", 8, Reduction::Exact},
        // The 256th new colour overflows the exact pass.
        {"TrueColour256NewColoursGoToPopularity", Source::TrueColour, 16, 16,
         DistinctColours(256, 0, 1, 1), "0", 8, Reduction::Popularity},
        {"Indexed15NewColoursAndBlackStayExact", Source::Indexed, 16, 1,
         DistinctColours(15, 8, 8, 64, 7), "0", 4, Reduction::Exact},
        {"Indexed16NewColoursGoToPopularity", Source::Indexed, 16, 1,
         DistinctColours(16, 8, 8, 64), "0", 4, Reduction::Popularity},
        // Two colours of one bin: an exact pass would keep them apart.
        {"TrueColourTo16HasNoExactPass", Source::TrueColour, 2, 1,
         {{31, 31, 31}, {0, 0, 0}}, "1", 4, Reduction::Popularity},
    };
}

class PassSequence : public testing::TestWithParam<PassCase> {};

TEST_P(PassSequence, ReachesTheReductionItsColourCountCallsFor)
{
    const PassCase& row = GetParam();
    TemporaryDirectory directory;
    WriteFile(directory / "source.bmp", SourceFile(row));
    auto workspace = std::make_unique<ConversionWorkspace>();
    FakeDriverShell shell;
    // The output replaces the source, so it is read back from the same path; the expected colours
    // come from the row, not from the file.
    shell.naming = OutputNaming::Overwrite;
    shell.transcolor = {row.transcolor};

    ASSERT_EQ(ConversionDriver(*workspace, shell).ConvertDroppedFile((directory / "source.bmp").string()), FileOutcome::Converted);

    const WrittenBitmap written = ReadWrittenBitmap(directory / "source.bmp");
    ASSERT_EQ(written.bitCount, row.bitCount);
    // Bins are 16 levels wide per channel for 256 colours and 32 levels wide for 16 colours.
    const std::uint8_t mask = row.bitCount == 8 ? 0xF0 : 0xE0;
    int exactPixels = 0;
    for (int stored = 0; stored < row.height; ++stored) {
        for (int x = 0; x < row.width; ++x) {
            const Colour source = row.colours[static_cast<std::size_t>(stored * row.width + x)];
            const Colour output = written.ColourAt(x, stored);
            exactPixels += output == source;
            if (row.reduction == Reduction::Popularity) {
                EXPECT_EQ(Masked(output, mask), Masked(source, mask)) << "pixel " << x << " of stored row " << stored;
            }
        }
    }
    const int pixels = row.width * row.height;
    if (row.reduction == Reduction::Exact) {
        EXPECT_EQ(exactPixels, pixels);
        std::vector<Colour> newColours;
        std::copy_if(row.colours.begin(), row.colours.end(), std::back_inserter(newColours), [](Colour c) { return c != black; });
        // Starts at 1 to skip the black entry. The cases with an exact result repeat no colour, so
        // each new colour should own one entry, in list order.
        const std::vector<Colour> entries(written.palette.begin() + 1, written.palette.begin() + 1 + static_cast<std::ptrdiff_t>(newColours.size()));
        EXPECT_EQ(entries, newColours) << "entries 1 on hold the new colours in the order first met";
    } else {
        // An exact result would pass the bin check above as well, so at least one pixel has to
        // have changed. In the 16-colour indexed case, for example, reds 8, 16 and 24 share one
        // bin.
        EXPECT_LT(exactPixels, pixels);
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, PassSequence, testing::ValuesIn(PassCases()),
                         [](const testing::TestParamInfo<PassCase>& testCase) { return testCase.param.name; });

TEST(TranscolorReadTwice, NameFollowsTheFirstReadAndConversionTheSecond)
{
    struct Row {
        const char* name;
        // The answers the shell gives to successive reads of the setting. With "0" then "1" the
        // file is named photo256.bmp but holds 4-bit pixels and a table of 16 × 4 = 64 bytes.
        std::deque<std::string> reads;
        std::string line;
        std::string outputName;
        int bitCount;
        std::size_t paletteBytes;
    };
    const std::vector<Row> rows = {
        {"ChangedTo16", {"0", "1"}, "photo.bmp(Full)->photo256.bmp(256)", "photo256.bmp", 4, 64},
        {"ChangedTo256", {"1", "0"}, "photo.bmp(Full)->photo16.bmp(16)", "photo16.bmp", 8, 1024},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        WriteFile(directory / "photo.bmp", TrueColourBmp(MakePicture(5, 3, {200, 100, 50})));
        auto workspace = std::make_unique<ConversionWorkspace>();
        FakeDriverShell shell;
        shell.transcolor = row.reads;

        ConversionDriver(*workspace, shell).ConvertDroppedFile((directory / "photo.bmp").string());

        // Comparing the whole list fixes the order too: the selected line comes between the two
        // reads, and the palette and dither settings are read after the second.
        EXPECT_EQ(shell.calls, (std::vector<std::string>{"events", transcolorRead, "selected " + row.line, "events", transcolorRead, paletteRead, ditherRead}));
        const WrittenBitmap written = ReadWrittenBitmap(directory / row.outputName);
        EXPECT_EQ(written.bitCount, row.bitCount);
        EXPECT_EQ(written.pixelOffset, 54 + row.paletteBytes);
        // The picture has one colour, which either reduction must keep. The pixel is the last
        // column of the top row, so a wrong row stride would show here.
        EXPECT_EQ(written.ColourAt(4, 2), (Colour{200, 100, 50}));
    }
}

}  // namespace
}  // namespace pirokel::test
