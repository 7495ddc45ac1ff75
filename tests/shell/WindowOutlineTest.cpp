// The disc's region record, the region layer's reading of it, the shaping
// with its two failure paths, the drag, and the two pictures.
#include "FakeForms.h"

#include "shell/design/DiscPictures.h"
#include "shell/design/WindowOutline.h"
#include "shell/design/WindowShaping.h"

#include "core/LittleEndian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>

namespace pirokel {
namespace {

using test::FakeForms;
using test::ProgramEnded;

// The braces zero the data before loading. The tests rely on this, since record 1 is left as it
// was and is expected to be all zero.
RegionData LoadedRegionData()
{
    RegionData regionData{};
    LoadRegionData(regionData);
    return regionData;
}

TEST(WindowOutlineTest, RecordZeroIsLaidOutAsTheRegionRecord)
{
    const RegionData regionData = LoadedRegionData();
    const RegionRecord& record = regionData[0];
    // The header is eight 32-bit fields: its own size 32, type 1 for rectangles, the count 16, the
    // rectangles' size 16 × 16 = 256, and then the bounding box as left, top, right, bottom.
    EXPECT_EQ(ReadU32(record, 0), 32u);
    EXPECT_EQ(ReadU32(record, 4), 1u);
    EXPECT_EQ(ReadU32(record, 8), 16u);
    EXPECT_EQ(ReadU32(record, 12), 256u);
    EXPECT_EQ(ReadU32(record, 16), 0u);
    EXPECT_EQ(ReadU32(record, 20), 1u);
    EXPECT_EQ(ReadU32(record, 24), 30u);
    EXPECT_EQ(ReadU32(record, 28), 32u);
    // Rectangle 8, the widest band, and the last one.
    EXPECT_EQ(ReadU32(record, 32 + 8 * 16 + 0), 0u);
    // A rectangle takes 16 bytes, so number 8 starts at 32 + 8 × 16 = 160, and its top, the second
    // field, is at 164.
    EXPECT_EQ(ReadU32(record, 32 + 8 * 16 + 4), 10u);
    EXPECT_EQ(ReadU32(record, 32 + 8 * 16 + 8), 30u);
    EXPECT_EQ(ReadU32(record, 32 + 8 * 16 + 12), 24u);
    EXPECT_EQ(ReadU32(record, 32 + 15 * 16 + 0), 5u);
    EXPECT_EQ(ReadU32(record, 32 + 15 * 16 + 12), 32u);
    for (std::size_t offset = 32 + 16 * 16; offset < regionRecordSize; ++offset)
        EXPECT_EQ(record[offset], 0) << "the 17th rectangle stays zero, offset " << offset;
    EXPECT_EQ(regionData[1], RegionRecord{}) << "record 1 is never filled";

    // 288 is the header's 32 bytes plus 256 for sixteen rectangles; the unused seventeenth stays
    // outside the count.
    const auto region = CreateRegionFromData(record, 288);
    ASSERT_TRUE(region);
    EXPECT_EQ(*region, std::vector<PixelRectangle>(discOutline.begin(), discOutline.end()));
}

TEST(WindowOutlineTest, ARegionRecordIsBoundedByItsRectanglesAndReadsBackAsThem)
{
    // An outline drawn at another scale, in no order of its bands.
    const std::vector<PixelRectangle> rectangles = {{4, 2, 9, 3}, {-1, 5, 6, 8}, {2, 3, 12, 5}};
    const std::vector<std::uint8_t> record = RegionRecordOf(rectangles);
    ASSERT_EQ(record.size(), 32u + 3 * 16);
    EXPECT_EQ(ReadU32(record, 8), 3u);
    EXPECT_EQ(ReadU32(record, 12), 48u);
    // The box is gathered over all three rectangles: the left edge -1 and the bottom 8 come from
    // the second, the top 2 from the first, the right edge 12 from the third. It is read as signed
    // because of the -1. The extra parentheses keep the macro from splitting the list at its
    // commas.
    EXPECT_EQ((std::array{ReadI32(record, 16), ReadI32(record, 20), ReadI32(record, 24), ReadI32(record, 28)}),
              (std::array{-1, 2, 12, 8}));
    const auto region = CreateRegionFromData(record, record.size());
    ASSERT_TRUE(region);
    EXPECT_EQ(*region, rectangles);
}

TEST(WindowOutlineTest, MalformedRecordsAreRefusedLikeTheRegionCallRefusesThem)
{
    struct Row {
        const char* name;
        std::function<void(RegionRecord&)> change;
        std::uint64_t byteCount;
    };
    // Each row spoils one thing. Seventeen rectangles need 32 + 17 × 16 = 304 bytes, more than the
    // 288 given. 0x10000000 × 16 is 2^32, which is 0 in 32 bits, so a size worked out in 32 bits
    // would seem to fit. 305 is one byte more than the record holds.
    const Row rows[] = {
        {"header size 0", [](RegionRecord& r) { WriteU32(r, 0, 0); }, 288},
        {"header size 40", [](RegionRecord& r) { WriteU32(r, 0, 40); }, 288},
        {"type other than rectangles", [](RegionRecord& r) { WriteU32(r, 4, 2); }, 288},
        {"more rectangles than the byte count holds", [](RegionRecord& r) { WriteU32(r, 8, 17); }, 288},
        {"a count so large that its size wraps", [](RegionRecord& r) { WriteU32(r, 8, 0x10000000); }, 288},
        {"byte count shorter than the header", [](RegionRecord&) {}, 31},
        {"byte count beyond the record", [](RegionRecord&) {}, 305},
    };
    for (const Row& row : rows) {
        // A fresh record for each row, so that one row's damage does not carry over into the next.
        RegionRecord record = LoadedRegionData()[0];
        row.change(record);
        EXPECT_FALSE(CreateRegionFromData(record, row.byteCount)) << row.name;
    }

    // What the call takes: the full record, no rectangles at all, and rectangles
    // without area, which add nothing.
    RegionRecord record = LoadedRegionData()[0];
    // Bytes beyond the counted rectangles are allowed: 304 are offered, yet the count in the
    // header still gives 16.
    EXPECT_EQ(CreateRegionFromData(record, 304)->size(), 16u);
    WriteU32(record, 8, 0);
    EXPECT_TRUE(CreateRegionFromData(record, 32)->empty());
    // Two rectangles need 32 + 2 × 16 = 64 bytes. Offset 40 is the right edge of the first and
    // offset 48 the left edge of the second, so one becomes zero wide and the other turned inside
    // out.
    WriteU32(record, 8, 2);
    WriteU32(record, 32 + 8, 7);  // right equal to left
    WriteU32(record, 48, 30);     // left beyond right
    EXPECT_TRUE(CreateRegionFromData(record, 64)->empty());
}

TEST(WindowOutlineTest, ShapeWindowCutsTheFormToTheDisc)
{
    FakeForms forms;
    forms.Load(FormId::Form1);
    const RegionData regionData = LoadedRegionData();
    SizeWindow(forms, FormId::Form1);
    ShapeWindow(regionData, 0, forms, FormId::Form1);
    // The region is compared with the table unscaled, since the form is shaped at the size the
    // outline was drawn for.
    EXPECT_EQ(forms.region, std::vector<PixelRectangle>(discOutline.begin(), discOutline.end()));
    EXPECT_EQ(forms.Geometry(FormId::Form1).width, 480);
    EXPECT_EQ(forms.Geometry(FormId::Form1).height, 480);
    EXPECT_TRUE(forms.JournalOf("MessageBox").empty());
}

TEST(WindowOutlineTest, EachShapingFailureEndsTheProgramAfterItsMessage)
{
    {
        FakeForms forms;
        RegionData regionData = LoadedRegionData();
        // The rectangle count is left valid, so the refusal shows that the byte count is taken
        // from this field: 32 + 512 is more than the record's 304. The journal has no SetRegion,
        // as the form is not touched before the data has been accepted.
        WriteU32(regionData[0], 12, 512);  // nRgnSize reaching past the record
        EXPECT_THROW(
            {
                try {
                    // The inner handler looks at the exit status and throws on, because
                    // EXPECT_THROW checks the type alone and has to see the exception itself.
                    ShapeWindow(regionData, 0, forms, FormId::Form1);
                } catch (const ProgramEnded& ended) {
                    EXPECT_NE(ended.exitStatus, 0);
                    throw;
                }
            },
            ProgramEnded);
        EXPECT_EQ(forms.journal, (std::vector<std::string>{"MessageBox Pirokel: リージョンデータの読み込みに失敗しました。", "EndProgram 3"}));
    }
    {
        FakeForms forms;
        // Here the data is good and the form refuses the region, so SetRegion with its 16
        // rectangles comes before the message in the journal.
        forms.regionApplies = false;
        EXPECT_THROW(ShapeWindow(LoadedRegionData(), 0, forms, FormId::Form1), ProgramEnded);
        EXPECT_EQ(forms.journal, (std::vector<std::string>{"SetRegion Form1 16", "MessageBox Pirokel: ウィンドウの整形に失敗しました。", "EndProgram 3"}));
    }
    {
        // Record 1 stays zero, so shaping with it takes the first failure path.
        FakeForms forms;
        // A zero record has header size 0, which the reading refuses.
        EXPECT_THROW(ShapeWindow(LoadedRegionData(), 1, forms, FormId::Form1), ProgramEnded);
        EXPECT_EQ(forms.JournalOf("MessageBox"), std::vector<std::string>{"MessageBox Pirokel: リージョンデータの読み込みに失敗しました。"});
    }
}

TEST(WindowOutlineTest, OnlyTheLeftButtonStartsAMove)
{
    FakeForms forms;
    BeginWindowDrag(forms, FormId::Form1, MouseButton::Right);
    BeginWindowDrag(forms, FormId::Form1, MouseButton::Middle);
    // Checked before the left button is tried, so that a move started by another button cannot be
    // mistaken for the expected one.
    EXPECT_TRUE(forms.journal.empty());
    BeginWindowDrag(forms, FormId::Form1, MouseButton::Left);
    EXPECT_EQ(forms.journal, std::vector<std::string>{"BeginDrag Form1"});
}

// The 32-pixel pictures as they were first drawn, pixel by pixel from the
// outline table: a pixel of the table is navy when one of its four neighbours
// lies outside it, and otherwise takes its quarter's colour, the quarters
// meeting at column 15, row 16. The drawing from shapes must give these
// pixels exactly.
RgbaImage TablePicture(DiscState state)
{
    // Left and top belong to a rectangle, right and bottom do not. Positions outside the picture,
    // such as x = -1, simply lie in no rectangle, so the rim test below needs no special case at
    // the picture's edge.
    auto inTable = [](int x, int y) {
        for (const PixelRectangle& r : discOutline)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return true;
        return false;
    };
    const design::Colour idle[4] = {{0, 255, 0}, {255, 0, 0}, {0, 0, 255}, {255, 255, 255}};  // top left, top right, bottom left, bottom right
    const design::Colour busy[4] = {{255, 255, 255}, {0, 0, 255}, {255, 0, 0}, {0, 255, 0}};
    const design::Colour* quarters = state == DiscState::Idle ? idle : busy;
    // Starts with zeros, so a pixel that the loop skips stays fully transparent.
    RgbaImage image{32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 0)};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (!inTable(x, y))
                continue;
            const bool rim = !inTable(x - 1, y) || !inTable(x + 1, y) || !inTable(x, y - 1) || !inTable(x, y + 1);
            // The index is 2 for the lower half plus 1 for the right half: pixel (20, 5) takes
            // entry 1, top right, and (15, 16) takes entry 3, bottom right.
            const design::Colour colour = rim ? design::Colour{0, 0, 128} : quarters[(y < 16 ? 0 : 2) + (x < 15 ? 0 : 1)];
            const auto pixel = image.At(x, y);
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
            pixel[3] = 255;
        }
    }
    return image;
}

// The pixels of an image that are not transparent, as rows of rectangles.
std::vector<PixelRectangle> OpaquePixels(const RgbaImage& image)
{
    std::vector<PixelRectangle> rows;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y)[3] != 0) {
                // Extends the last run when the pixel continues it in the same row, and otherwise
                // starts a new one: opaque pixels 3, 4 and 5 of row 7 give {3, 7, 6, 8}. The scan
                // goes row by row from the left, which yields the same order that RowsOf sorts
                // into.
                if (!rows.empty() && rows.back().top == y && rows.back().right == x)
                    ++rows.back().right;
                else
                    rows.push_back({x, y, x + 1, y + 1});
            }
    return rows;
}

// Cuts rectangles into strips one row high, so that outlines can be compared however their rows
// were grouped: {0, 10, 30, 24} becomes 14 strips. Strips that touch within a row are not joined,
// unlike in OpaquePixels, so the two agree for outlines with one span in each row.
std::vector<PixelRectangle> RowsOf(const std::vector<PixelRectangle>& rectangles)
{
    std::vector<PixelRectangle> rows;
    for (const PixelRectangle& r : rectangles)
        for (int y = r.top; y < r.bottom; ++y)
            rows.push_back({r.left, y, r.right, y + 1});
    std::sort(rows.begin(), rows.end(), [](const PixelRectangle& a, const PixelRectangle& b) { return std::pair(a.top, a.left) < std::pair(b.top, b.left); });
    return rows;
}

TEST(DiscPicturesTest, DrawnAt32PixelsThePicturesAreTheTablesPixelsExactly)
{
    for (const DiscState state : {DiscState::Idle, DiscState::Busy}) {
        const RgbaImage drawn = DrawDisc(state, 32);
        const RgbaImage table = TablePicture(state);
        ASSERT_EQ(drawn.width, 32);
        ASSERT_EQ(drawn.height, 32);
        // Steps over four bytes, one pixel, at a time. For byte offset 136 the message gives pixel
        // 34, column 2 of row 1. The assertion stops at the first difference instead of reporting
        // up to 1024 of them.
        for (std::size_t at = 0; at < table.pixels.size(); at += 4)
            ASSERT_TRUE(std::equal(&drawn.pixels[at], &drawn.pixels[at] + 4, &table.pixels[at]))
                << (state == DiscState::Idle ? "idle" : "busy") << " pixel " << at / 4 % 32 << "," << at / 4 / 32;
    }
    EXPECT_EQ(ScaledOutline({discOutline.begin(), discOutline.end()}, 1), std::vector<PixelRectangle>(discOutline.begin(), discOutline.end()));
    EXPECT_EQ(OutlinePixels(*SmoothOutline(discOutline), 1, 32), std::vector<PixelRectangle>(discOutline.begin(), discOutline.end()))
        << "the smoothed outline at its own size is the table, rows of equal spans joined as there";
}

TEST(DiscPicturesTest, AtAnySizeTheOutlineFitsThePictureAndTheRimKeepsItsProportion)
{
    const std::vector<PixelRectangle> table(discOutline.begin(), discOutline.end());
    for (const int side : {16, 24, 48, 64, 128, 256}) {
        const RgbaImage picture = DrawDisc(DiscState::Idle, side);
        // The divisor is a floating-point number on purpose: in whole numbers 16 / 32 would be 0
        // and 48 / 32 would be 1 instead of 1.5.
        EXPECT_EQ(RowsOf(ScaledOutline(table, side / 32.0)), OpaquePixels(picture)) << "the window's outline at " << side << " pixels";
        // The rim's width on the left edge, across the middle row.
        const int middle = side / 2;
        int rim = 0;
        // A blue value of 128 marks the navy rim, because the four quarter colours have 0 or 255
        // there. The bound on rim keeps the reading inside the picture if the whole row were navy.
        while (rim < side && picture.At(rim, middle)[2] == 128)
            ++rim;
        // The rim is one pixel for each 32 of the side, rounded down but at least one: 16, 24 and
        // 48 give 1, 64 gives 2 and 256 gives 8.
        EXPECT_EQ(rim, std::max(1, side / 32)) << side;
    }
    // Pixel doubling would step the top left slope two pixels every two rows;
    // drawn from shapes it is a straight line of one pixel per row.
    const std::vector<PixelRectangle> rows = RowsOf(ScaledOutline(table, 2));
    // The index counts from the outline's topmost strip and not from the top of the picture. Each
    // strip must start exactly one pixel further left than the one above it.
    for (int y = 5; y < 14; ++y)
        EXPECT_EQ(rows[static_cast<std::size_t>(y - 2)].left - rows[static_cast<std::size_t>(y - 1)].left, 1) << "row " << y;
}

TEST(DiscPicturesTest, AnOutlineNotMadeOfBandsIsScaledRectangleByRectangle)
{
    // Both spans cover rows 0 and 1 side by side, so there is no single band to smooth. The
    // fallback multiplies each edge by the scale, which turns {6, 0, 9, 2} into {12, 0, 18, 4}.
    const std::vector<PixelRectangle> twoSpans{{0, 0, 4, 2}, {6, 0, 9, 2}};
    EXPECT_FALSE(SmoothOutline(twoSpans));
    EXPECT_EQ(ScaledOutline(twoSpans, 2), (std::vector<PixelRectangle>{{0, 0, 8, 4}, {12, 0, 18, 4}}));
    EXPECT_FALSE(SmoothOutline(std::vector<PixelRectangle>{{0, 0, 4, 2}, {0, 3, 4, 5}})) << "a gap between the bands";
}

TEST(DiscPicturesTest, BusyPictureTurnsTheQuartersHalfRound)
{
    const DiscShapes idle = DiscShapesOf(DiscState::Idle);
    const DiscShapes busy = DiscShapesOf(DiscState::Busy);
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
        // Adding 2 modulo 4 pairs quarter 0 with 2 and 1 with 3. Those are opposite quarters
        // because this array goes round the disc, unlike the colour tables in TablePicture, which
        // go row by row.
        const design::Colour a = idle.quarters[quarter], b = busy.quarters[(quarter + 2) % 4];
        EXPECT_EQ(std::tuple(a.red, a.green, a.blue), std::tuple(b.red, b.green, b.blue)) << quarter;
    }
    const std::string svg = DiscSvg(DiscState::Busy);
    EXPECT_TRUE(svg.starts_with("<svg ")) << svg;
    EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos);
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"15\" height=\"16\" fill=\"#ffffff\"/>"), std::string::npos) << "white at the top left\n" << svg;
    // An SVG stroke is centred on its path, so a width of 2 puts one unit inside the outline,
    // which matches the one-pixel rim at 32 pixels.
    EXPECT_NE(svg.find("stroke=\"#000080\" stroke-width=\"2\""), std::string::npos) << svg;
}

}  // namespace
}  // namespace pirokel
