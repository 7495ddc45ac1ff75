// The reduction rules on small pictures whose outcome can be worked out by hand.
#include "tests/core/WorkspaceFixtures.h"

#include "reduce/Passes.h"
#include "reduce/Reducer.h"

#include <gtest/gtest.h>

namespace pirokel::test {
namespace {

using enum ReductionForm;

// The casts keep the low 8 bits, so 256 becomes 0. DistinctColours relies on this for its 256th
// colour, (0, 7, 9), which differs from the other 255 and isn't black.
Colour Rgb(int r, int g, int b) { return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)}; }

// 256 distinct colours in one row, none black unless asked.
Picture DistinctColours(int count, bool withBlack)
{
    Picture picture = MakePicture(count, 1);
    for (int i = 0; i < count; ++i)
        picture.at(i, 0) = Rgb(i + 1, 7, 9);
    // Black replaces a colour instead of being added, so the number of distinct colours stays at
    // count.
    if (withBlack)
        picture.at(count / 2, 0) = Rgb(0, 0, 0);
    return picture;
}

// Entry 0 of a new workspace is black, which leaves 255 entries for new colours. Of 256 colours
// with black among them, 255 are new and fit; without black the 256th is one too many, and the
// count stops at 256.
TEST(ExactPalette, OverflowsAtTheNewColourThatDoesNotFit)
{
    struct Row { const char* name; int colours; bool black; int expected; };
    const Row rows[] = {
        {"256 colours without black overflow", 256, false, 256},
        {"256 colours with black fit", 256, true, 255},
        {"255 colours without black fit", 255, false, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs its own workspace, since entries left by an earlier picture would take
        // part in the next one.
        auto w = NewWorkspace();
        WorkerThreads workers;
        PutTrueColour(*w, DistinctColours(row.colours, row.black));
        CollectExactPalette(*w, TrueColourTo256, workers);
        EXPECT_EQ(w->colourCount, row.expected);
    }
}

// The bottom row is read first, so (5,5,5) gets entry 1 and (7,7,7) entry 2, and only then does
// the top row bring (9,9,9) as entry 3. Black finds entry 0 and isn't counted.
TEST(ExactPalette, BlackPixelsTakeEntryZeroAndOthersFollowInStorageOrder)
{
    auto w = NewWorkspace();
    WorkerThreads workers;
    Picture picture = MakePicture(3, 2);
    picture.at(0, 0) = Rgb(9, 9, 9);   // top row: met last
    picture.at(1, 0) = Rgb(0, 0, 0);
    picture.at(2, 0) = Rgb(5, 5, 5);
    picture.at(0, 1) = Rgb(5, 5, 5);   // bottom row: stored first
    picture.at(1, 1) = Rgb(0, 0, 0);
    picture.at(2, 1) = Rgb(7, 7, 7);
    PutTrueColour(*w, picture);
    CollectExactPalette(*w, TrueColourTo256, workers);
    EXPECT_EQ(w->colourCount, 3);
    EXPECT_EQ(w->palette256[1], Quad(5, 5, 5));
    EXPECT_EQ(w->palette256[2], Quad(7, 7, 7));
    EXPECT_EQ(w->palette256[3], Quad(9, 9, 9));
    EXPECT_EQ(w->palette256[4], Quad(0, 0, 0));  // above n: untouched
    const std::uint8_t expected[] = {1, 0, 2, 0, 3, 0, 1, 0};  // stride 4, bottom row first
    ASSERT_EQ(w->outputPixels.size(), sizeof expected);
    for (std::size_t i = 0; i < sizeof expected; ++i)
        EXPECT_EQ(w->outputPixels[i], expected[i]) << i;
}

TEST(ExactPalette, SingleColourPictures)
{
    auto w = NewWorkspace();
    WorkerThreads workers;
    PutTrueColour(*w, MakePicture(2, 2, Rgb(0, 0, 0)));
    CollectExactPalette(*w, TrueColourTo256, workers);
    // The count is of new colours. An all-black picture finds its colour in entry 0 and adds none.
    EXPECT_EQ(w->colourCount, 0);
    EXPECT_EQ(w->palette256[1], Quad(0, 0, 0));
    PutTrueColour(*w, MakePicture(2, 2, Rgb(1, 2, 3)));
    CollectExactPalette(*w, TrueColourTo256, workers);
    EXPECT_EQ(w->colourCount, 1);
    EXPECT_EQ(w->palette256[1], Quad(1, 2, 3));
    EXPECT_EQ(w->outputPixels[0], 1);
}

// With entry 0 no longer black, black is an ordinary new colour and takes entry 1. The pixel
// (10,20,30) matches entry 0 although that entry's reserved byte is 99, so the reserved byte has
// no part in the comparison, and it is left as it was.
TEST(ExactPalette, EntryZeroLeftByAnEarlierFileCountsAsPresent)
{
    auto w = NewWorkspace();
    WorkerThreads workers;
    w->palette256[0] = Quad(10, 20, 30, 99);
    Picture picture = MakePicture(2, 1);
    picture.at(0, 0) = Rgb(0, 0, 0);
    picture.at(1, 0) = Rgb(10, 20, 30);
    PutTrueColour(*w, picture);
    CollectExactPalette(*w, TrueColourTo256, workers);
    EXPECT_EQ(w->colourCount, 1);
    EXPECT_EQ(w->palette256[1], Quad(0, 0, 0));
    EXPECT_EQ(w->outputPixels[0], 1);
    EXPECT_EQ(w->outputPixels[1], 0);
    EXPECT_EQ(w->palette256[0], Quad(10, 20, 30, 99));
}

// Indices 1 and 2 both lead to entry 1, index 3 to entry 0 and index 0 to entry 2. The pixels
// become 1, 1, 0, 2, 1, packed with the left pixel in the high nibble: 0x11, 0x02, 0x10, and one
// byte that pads the row to 4.
TEST(ExactPalette, IndexedSourceComparesColoursNotIndices)
{
    auto w = NewWorkspace();
    WorkerThreads workers;
    // Index 1 and 2 share a colour; index 3 is black like palette16 entry 0.
    const std::vector<RGBQUAD> table = {Quad(1, 1, 1), Quad(50, 60, 70, 5), Quad(50, 60, 70, 6), Quad(0, 0, 0)};
    PutIndexed(*w, 5, 1, table, {1, 2, 3, 0, 2});
    CollectExactPalette(*w, IndexedTo16, workers);
    EXPECT_EQ(w->colourCount, 2);
    EXPECT_EQ(w->palette16[1], Quad(50, 60, 70));  // rgbReserved not copied
    EXPECT_EQ(w->palette16[2], Quad(1, 1, 1));
    // Odd width: the last pixel's low nibble stays 0; bytes past the row are 0.
    const std::uint8_t expected[] = {0x11, 0x02, 0x10, 0x00};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(w->outputPixels[i], expected[i]) << i;
}

// Fifteen new colours fit beside entry 0. Sixteen colours overflow unless one of them is the black
// that entry 0 already holds, which brings the count down to 15.
TEST(ExactPalette, IndexedSourceOverflowsAtSixteenNewColours)
{
    for (bool withEntryZeroColour : {false, true}) {
        auto w = NewWorkspace();
        WorkerThreads workers;
        std::vector<RGBQUAD> table;
        for (int i = 0; i < 16; ++i)
            table.push_back(Quad(i + 1, 0, 0));
        if (withEntryZeroColour)
            table[7] = Quad(0, 0, 0);
        std::vector<std::uint8_t> indices;
        for (int i = 0; i < 16; ++i)
            indices.push_back(static_cast<std::uint8_t>(i));
        PutIndexed(*w, 16, 1, table, indices);
        CollectExactPalette(*w, IndexedTo16, workers);
        EXPECT_EQ(w->colourCount, withEntryZeroColour ? 15 : 16);
    }
}

std::vector<int> KeysAtPositions(const ConversionWorkspace& w, int count)
{
    std::vector<int> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(w.histogram[static_cast<std::size_t>(i)].key);
    return keys;
}

// Position 0 starts with bin 0, whose count of 2 gives way to bin 2's count of 3, and bin 0 moves
// to position 2. At position 1 bin 1 meets bin 0 with an equal count and stays, since an exchange
// needs a higher count. The keys end as 2, 1, 0.
TEST(PopularPalette, TiesFallAsTheExchangesLeaveThem)
{
    // Bins 0, 1, 2 with counts 2, 2, 3 (256-colour keys 0, 1, 2 differ in blue's top bits).
    auto w = NewWorkspace();
    Reducer reducer;
    Picture picture = MakePicture(7, 1);
    const Colour colours[] = {Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(0, 0, 16), Rgb(0, 0, 16), Rgb(0, 0, 32), Rgb(0, 0, 32), Rgb(0, 0, 32)};
    for (int x = 0; x < 7; ++x)
        picture.at(x, 0) = colours[x];
    PutTrueColour(*w, picture);
    const HistogramHandover handover = BuildPopularPalette(*w, TrueColourTo256, reducer.workers, *reducer.firstPixels);
    EXPECT_EQ(KeysAtPositions(*w, 3), (std::vector<int>{2, 1, 0}));
    // A winner's slot is the palette size plus its position, here 256 + 0. A bin that didn't win
    // gets twice the palette size, 512.
    EXPECT_EQ(w->binSlot[2], 256);
    EXPECT_EQ(w->binSlot[1], 257);
    EXPECT_EQ(w->binSlot[0], 258);
    EXPECT_EQ(w->binSlot[200], 256 + 200);  // an empty bin that won position 200
    EXPECT_EQ(w->binSlot[4095], 512);
    // The same states as the mapping pass reads them.
    EXPECT_TRUE(handover.bins.IsUndecidedWinner(0));
    // The position is the slot less the palette size: 258 - 256 = 2.
    EXPECT_EQ(handover.bins.WinnerPosition(0), 2);
    EXPECT_EQ(handover.bins.WinnerPosition(200), 200);
    EXPECT_FALSE(handover.bins.IsUndecidedWinner(4095));
    EXPECT_FALSE(handover.bins.IsDecided(4095));
}

// White with 5 pixels displaces bin 0 with 3 at position 0 and sends it to record 511. Position 1
// then fetches bin 0 from there and leaves bin 1 in its place, so the empty bin 1 loses while the
// empty bins 2 to 15 win by staying where they are.
TEST(PopularPalette, FewerBinsThanEntriesFillWithEmptyBinsInExchangeOrder)
{
    auto w = NewWorkspace();
    Reducer reducer;
    Picture picture = MakePicture(8, 1, Rgb(255, 255, 255));
    for (int x = 0; x < 3; ++x)
        picture.at(x, 0) = Rgb(0, 0, 0);
    PutTrueColour(*w, picture);
    BuildPopularPalette(*w, TrueColourTo16, reducer.workers, *reducer.firstPixels);
    std::vector<int> expected = {511, 0};
    for (int k = 2; k < 16; ++k)
        expected.push_back(k);
    EXPECT_EQ(KeysAtPositions(*w, 16), expected);
    EXPECT_EQ(w->histogram[511].key, 1);
    EXPECT_EQ(w->binSlot[1], 32);
    // Before mapping, an entry holds its bin's lowest corner. Bin 511 has 7 in each channel, and 7
    // * 32 = 224.
    EXPECT_EQ(w->palette16[0], Quad(224, 224, 224));
    EXPECT_EQ(w->palette16[1], Quad(0, 0, 0));
    EXPECT_EQ(w->palette16[2], Quad(0, 0, 64));
    EXPECT_EQ(w->palette16[3], Quad(0, 0, 96));
}

TEST(PopularPalette, SingleColourMakesOneExchange)
{
    auto w = NewWorkspace();
    Reducer reducer;
    PutTrueColour(*w, MakePicture(3, 3, Rgb(200, 100, 50)));  // 16-colour bin 6<<6 | 3<<3 | 1 = 409
    BuildPopularPalette(*w, TrueColourTo16, reducer.workers, *reducer.firstPixels);
    EXPECT_EQ(w->histogram[0].key, 409);
    EXPECT_EQ(w->histogram[409].key, 0);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(w->histogram[static_cast<std::size_t>(i)].key, i);
    // (200,100,50) rounded down to multiples of 32. The other entries are the corners of the empty
    // bins 1 to 15: bin 8 is green step 1, and bin 15 adds blue step 7.
    EXPECT_EQ(w->palette16[0], Quad(192, 96, 32));
    EXPECT_EQ(w->palette16[1], Quad(0, 0, 32));
    EXPECT_EQ(w->palette16[7], Quad(0, 0, 224));
    EXPECT_EQ(w->palette16[8], Quad(0, 32, 0));
    EXPECT_EQ(w->palette16[15], Quad(0, 32, 224));
}

// With 4 bits a channel, 200 and 207 both have 12 as their upper half, 100 and 111 have 6, and 50
// and 63 have 3. The two pixels are counted together, and the entry is the corner 12 * 16, 6 * 16,
// 3 * 16.
TEST(PopularPalette, ColoursBelowTheMaskShareABin)
{
    auto w = NewWorkspace();
    Reducer reducer;
    Picture picture = MakePicture(3, 1, Rgb(207, 111, 63));
    picture.at(0, 0) = Rgb(200, 100, 50);
    picture.at(2, 0) = Rgb(1, 1, 1);
    PutTrueColour(*w, picture);
    BuildPopularPalette(*w, TrueColourTo256, reducer.workers, *reducer.firstPixels);
    EXPECT_EQ(w->histogram[0].count, 2);
    EXPECT_EQ(w->palette256[0], Quad(192, 96, 48));
}

// The column count starts again with each row. Counting every third pixel straight through the ten
// would take pixels 6 and 9, which are green, and red and blue would end with one pixel each.
TEST(PopularPalette, IndexedFormCountsEveryThirdColumnOnly)
{
    auto w = NewWorkspace();
    Reducer reducer;
    // Columns 0..4: only 0 and 3 are counted. Column 1 holds a colour counted nowhere else.
    const std::vector<RGBQUAD> table = {Quad(255, 0, 0), Quad(0, 255, 0), Quad(0, 0, 255)};
    PutIndexed(*w, 5, 2, table, {0, 1, 1, 2, 1, 0, 1, 1, 2, 1});
    BuildPopularPalette(*w, IndexedTo16, reducer.workers, *reducer.firstPixels);
    // Blue's bin (7) is met before red's (448) in the scan for position 0, and
    // red's equal count does not displace it.
    const int red = 7 << 6, green = 7 << 3, blue = 7;
    EXPECT_EQ(w->histogram[0].key, blue);
    EXPECT_EQ(w->histogram[0].count, 2);
    EXPECT_EQ(w->histogram[1].key, red);
    EXPECT_EQ(w->histogram[1].count, 2);
    EXPECT_NE(w->binSlot[green], 16);  // green's bin got no count
    EXPECT_EQ(w->binSlot[green], 32);
}

// The palette pass leaves the corner (192,96,48) in entry 0. Mapping replaces it with the first
// pixel met in that bin, and the later (207,111,63) changes nothing. The mapping needs the
// handover from the palette pass on the same picture, so the two run in this order.
TEST(MapToPalette, FirstPixelOfAWinningBinFixesItsColour)
{
    auto w = NewWorkspace();
    Reducer reducer;
    Picture picture = MakePicture(3, 1);
    picture.at(0, 0) = Rgb(200, 100, 50);
    picture.at(1, 0) = Rgb(207, 111, 63);
    picture.at(2, 0) = Rgb(200, 100, 50);
    PutTrueColour(*w, picture);
    const HistogramHandover handover = BuildPopularPalette(*w, TrueColourTo256, reducer.workers, *reducer.firstPixels);
    MapToPalette(*w, TrueColourTo256, reducer.workers, handover);
    EXPECT_EQ(w->palette256[0], Quad(200, 100, 50));
    EXPECT_EQ(w->outputPixels[0], 0);
    EXPECT_EQ(w->outputPixels[1], 0);
    EXPECT_EQ(w->outputPixels[2], 0);
    EXPECT_EQ(w->outputPixels[3], 0);
}

TEST(MapToPalette, LosingBinKeepsTheEntryChosenAgainstCornerColours)
{
    // 16 colours: 16 winning bins need 17 bins in use. The loser (a single
    // pixel) is met first, when winner (0,0,32)'s entry still holds its corner
    // colour; that winner's exact colour, met later, is then far away.
    auto w = NewWorkspace();
    Reducer reducer;
    Picture picture = MakePicture(40, 1, Rgb(0, 0, 0));
    int x = 0;
    picture.at(x++, 0) = Rgb(0, 0, 80);  // losing bin 2 (blue 64..95), met first
    for (int repeat = 0; repeat < 3; ++repeat)
        picture.at(x++, 0) = Rgb(0, 31, 63);  // bin 1 (blue 32..63): wins, exact (0,31,63)
    // Each step of red and green is a whole bin wide, so the fifteen pairs fall in fifteen
    // different bins. They end at pixel 34, and the six left over stay black and make bin 0 the
    // fullest.
    for (int bin = 0; bin < 15 && x < 40; ++bin)  // 15 more bins of two pixels each in red
        for (int repeat = 0; repeat < 2 && x < 40; ++repeat)
            picture.at(x++, 0) = Rgb(32 * (bin % 7 + 1), 32 * (bin / 7 + 1), 0);
    PutTrueColour(*w, picture);
    const HistogramHandover handover = BuildPopularPalette(*w, TrueColourTo16, reducer.workers, *reducer.firstPixels);
    // Must be read before mapping. Bin 0 keeps position 0 with six pixels and bin 1 keeps position
    // 1 with three, so the slot is 17 and the entry 1.
    const int entryOfBin1 = w->binSlot[1] - 16;
    ASSERT_GE(entryOfBin1, 0);
    ASSERT_LT(entryOfBin1, 16);
    // Twice 16 marks bin 2 as a loser without an entry yet. Mapping writes the chosen entry into
    // this slot, which is what the check after it reads.
    ASSERT_EQ(w->binSlot[2], 32);
    MapToPalette(*w, TrueColourTo16, reducer.workers, handover);
    // Against corner (0,0,32) the loser's corner (0,0,64) is at distance 32²; the exact (0,31,63) is farther.
    EXPECT_EQ(w->binSlot[2], entryOfBin1);
    EXPECT_EQ(w->palette16[static_cast<std::size_t>(entryOfBin1)], Quad(0, 31, 63));
    EXPECT_EQ(w->outputPixels[0] >> 4, entryOfBin1);
}

TEST(MapToPalette, MaskedMatchingAndLowestIndexOnTies)
{
    // 16 colours, two pictures in one workspace. Bin 0 does not win: both
    // (31,31,31) and (0,0,0) get the entry nearest to (0,0,0).
    auto w = NewWorkspace();
    Reducer reducer;
    Picture picture = MakePicture(50, 1);
    int x = 0;
    picture.at(x++, 0) = Rgb(31, 31, 31);
    picture.at(x++, 0) = Rgb(0, 0, 0);
    // 16 winners of three pixels each; two of them, (0,0,64) and (0,64,0),
    // are equally near to (0,0,0) and nearer than the rest.
    const Colour winners[16] = {Rgb(0, 0, 64), Rgb(0, 64, 0), Rgb(255, 255, 255), Rgb(255, 0, 0), Rgb(0, 255, 0),
                                Rgb(0, 0, 255), Rgb(255, 255, 0), Rgb(0, 255, 255), Rgb(255, 0, 255), Rgb(128, 128, 128),
                                Rgb(160, 0, 0), Rgb(0, 160, 0), Rgb(0, 0, 160), Rgb(200, 200, 0), Rgb(0, 200, 200), Rgb(200, 0, 200)};
    // The two dark pixels and 16 * 3 = 48 others fill the picture exactly. Bin 0 has a count of 2
    // against 3 for each of the sixteen others, and so it loses.
    for (const Colour& c : winners)
        for (int repeat = 0; repeat < 3; ++repeat)
            picture.at(x++, 0) = c;
    PutTrueColour(*w, picture);
    const HistogramHandover handover = BuildPopularPalette(*w, TrueColourTo16, reducer.workers, *reducer.firstPixels);
    ASSERT_EQ(w->binSlot[0], 32);
    // Bin 2 is blue 64 and bin 2 << 3 is green 64. Both corners lie 64² = 4096 from black, so the
    // lower index has to decide.
    const int entryBlue = w->binSlot[2] - 16, entryGreen = w->binSlot[2 << 3] - 16;
    MapToPalette(*w, TrueColourTo16, reducer.workers, handover);
    const int expected = std::min(entryBlue, entryGreen);
    // The two dark pixels share the first byte, so both nibbles must hold the same entry.
    EXPECT_EQ(w->outputPixels[0], expected * 16 + expected);
}

// Pixels of a winning bin take its entry by their bin, not by their distance. Black comes first
// and fixes the entry, and (31,31,31) still maps to it.
TEST(MapToPalette, FewColoursInOneBinAllMapToItsEntry)
{
    auto w = NewWorkspace();
    Reducer reducer;
    Picture picture = MakePicture(3, 1, Rgb(31, 31, 31));
    picture.at(0, 0) = Rgb(0, 0, 0);
    PutTrueColour(*w, picture);
    const HistogramHandover handover = BuildPopularPalette(*w, TrueColourTo16, reducer.workers, *reducer.firstPixels);
    MapToPalette(*w, TrueColourTo16, reducer.workers, handover);
    EXPECT_EQ(w->palette16[0], Quad(0, 0, 0));
    EXPECT_EQ(w->outputPixels[0], 0x00);
    EXPECT_EQ(w->outputPixels[1], 0x00);
}

// Five pixels need 3 bytes, padded to 4, so three rows make 12. Entry 0 takes the exact colour,
// while entry 1 belongs to an empty bin that no pixel refines and keeps its corner.
TEST(MapToPalette, SingleColourTo16GivesZeroBytesAndTheExactColour)
{
    auto w = NewWorkspace();
    Reducer reducer;
    PutTrueColour(*w, MakePicture(5, 3, Rgb(200, 100, 50)));
    const HistogramHandover handover = BuildPopularPalette(*w, TrueColourTo16, reducer.workers, *reducer.firstPixels);
    MapToPalette(*w, TrueColourTo16, reducer.workers, handover);
    ASSERT_EQ(w->outputPixels.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(w->outputPixels[i], 0) << i;
    EXPECT_EQ(w->palette16[0], Quad(200, 100, 50));
    EXPECT_EQ(w->palette16[1], Quad(0, 0, 32));
}

TEST(MapToPalette, IndexedFormRefinesAWinnerFromASkippedColumn)
{
    // Column 1 is never counted; its colour falls in the empty bin that won
    // position 1 and refines it.
    auto w = NewWorkspace();
    Reducer reducer;
    const std::vector<RGBQUAD> table = {Quad(255, 255, 255), Quad(0, 0, 0), Quad(0, 0, 40)};
    // Storage row: white, (0,0,40) in column 1, white.
    PutIndexed(*w, 3, 1, table, {0, 2, 0});
    const HistogramHandover handover = BuildPopularPalette(*w, IndexedTo16, reducer.workers, *reducer.firstPixels);
    // White's bin 511 takes position 0 in exchange for bin 0; position 1 keeps bin 1.
    ASSERT_EQ(w->histogram[1].key, 1);  // bin 1 = blue 32..63
    // Counting skips columns, but mapping visits each pixel. Column 1 has blue 40, and 40 / 32 = 1
    // puts it in bin 1, so entry 1 moves from the corner (0,0,32) to (0,0,40).
    MapToPalette(*w, IndexedTo16, reducer.workers, handover);
    EXPECT_EQ(w->palette16[1], Quad(0, 0, 40));
    EXPECT_EQ(w->outputPixels[0], 0x01);
    EXPECT_EQ(w->outputPixels[1], 0x00);
}

}  // namespace
}  // namespace pirokel::test
