// The disc's region record, the region layer's reading of it, the shaping
// with its two failure paths, the drag, and the two pictures.
#include "FakeForms.h"

#include "shell/DiscPictures.h"
#include "shell/WindowOutline.h"
#include "shell/WindowShaping.h"

#include <gtest/gtest.h>

#include <set>

namespace pirokel {
namespace {

using test::FakeForms;
using test::ProgramEnded;

std::uint32_t U32(const RegionRecord& record, std::size_t offset)
{
    return record[offset] | record[offset + 1] << 8 | record[offset + 2] << 16 | static_cast<std::uint32_t>(record[offset + 3]) << 24;
}

void PutU32(RegionRecord& record, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        record[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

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
    EXPECT_EQ(U32(record, 0), 32u);
    EXPECT_EQ(U32(record, 4), 1u);
    EXPECT_EQ(U32(record, 8), 16u);
    EXPECT_EQ(U32(record, 12), 256u);
    EXPECT_EQ(U32(record, 16), 0u);
    EXPECT_EQ(U32(record, 20), 1u);
    EXPECT_EQ(U32(record, 24), 30u);
    EXPECT_EQ(U32(record, 28), 32u);
    // Rectangle 8, the widest band, and the last one.
    EXPECT_EQ(U32(record, 32 + 8 * 16 + 0), 0u);
    EXPECT_EQ(U32(record, 32 + 8 * 16 + 4), 10u);
    EXPECT_EQ(U32(record, 32 + 8 * 16 + 8), 30u);
    EXPECT_EQ(U32(record, 32 + 8 * 16 + 12), 24u);
    EXPECT_EQ(U32(record, 32 + 15 * 16 + 0), 5u);
    EXPECT_EQ(U32(record, 32 + 15 * 16 + 12), 32u);
    for (std::size_t offset = 32 + 16 * 16; offset < regionRecordSize; ++offset)
        EXPECT_EQ(record[offset], 0) << "the 17th rectangle stays zero, offset " << offset;
    EXPECT_EQ(regionData[1], RegionRecord{}) << "record 1 is never filled";

    const auto region = CreateRegionFromData(record, 288);
    ASSERT_TRUE(region);
    EXPECT_EQ(*region, std::vector<PixelRectangle>(discOutline.begin(), discOutline.end()));
}

TEST(WindowOutlineTest, MalformedRecordsAreRefusedLikeTheRegionCallRefusesThem)
{
    struct Row {
        const char* name;
        std::function<void(RegionRecord&)> change;
        std::uint64_t byteCount;
    };
    const Row rows[] = {
        {"header size 0", [](RegionRecord& r) { PutU32(r, 0, 0); }, 288},
        {"header size 40", [](RegionRecord& r) { PutU32(r, 0, 40); }, 288},
        {"type other than rectangles", [](RegionRecord& r) { PutU32(r, 4, 2); }, 288},
        {"more rectangles than the byte count holds", [](RegionRecord& r) { PutU32(r, 8, 17); }, 288},
        {"a count so large that its size wraps", [](RegionRecord& r) { PutU32(r, 8, 0x10000000); }, 288},
        {"byte count shorter than the header", [](RegionRecord&) {}, 31},
        {"byte count beyond the record", [](RegionRecord&) {}, 305},
    };
    for (const Row& row : rows) {
        RegionRecord record = LoadedRegionData()[0];
        row.change(record);
        EXPECT_FALSE(CreateRegionFromData(record, row.byteCount)) << row.name;
    }

    // What the call takes: the full record, no rectangles at all, and rectangles
    // without area, which add nothing.
    RegionRecord record = LoadedRegionData()[0];
    EXPECT_EQ(CreateRegionFromData(record, 304)->size(), 16u);
    PutU32(record, 8, 0);
    EXPECT_TRUE(CreateRegionFromData(record, 32)->empty());
    PutU32(record, 8, 2);
    PutU32(record, 32 + 8, 7);  // right equal to left
    PutU32(record, 48, 30);     // left beyond right
    EXPECT_TRUE(CreateRegionFromData(record, 64)->empty());
}

TEST(WindowOutlineTest, ShapeWindowCutsTheFormToTheDisc)
{
    FakeForms forms;
    forms.Load(FormId::Form1);
    const RegionData regionData = LoadedRegionData();
    SizeWindow(forms, FormId::Form1);
    ShapeWindow(regionData, 0, forms, FormId::Form1);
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
        PutU32(regionData[0], 12, 512);  // nRgnSize reaching past the record
        EXPECT_THROW(
            {
                try {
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
        forms.regionApplies = false;
        EXPECT_THROW(ShapeWindow(LoadedRegionData(), 0, forms, FormId::Form1), ProgramEnded);
        EXPECT_EQ(forms.journal, (std::vector<std::string>{"SetRegion Form1 16", "MessageBox Pirokel: ウィンドウの整形に失敗しました。", "EndProgram 3"}));
    }
    {
        // Record 1 stays zero, so shaping with it takes the first failure path.
        FakeForms forms;
        EXPECT_THROW(ShapeWindow(LoadedRegionData(), 1, forms, FormId::Form1), ProgramEnded);
        EXPECT_EQ(forms.JournalOf("MessageBox"), std::vector<std::string>{"MessageBox Pirokel: リージョンデータの読み込みに失敗しました。"});
    }
}

TEST(WindowOutlineTest, OnlyTheLeftButtonStartsAMove)
{
    FakeForms forms;
    BeginWindowDrag(forms, FormId::Form1, MouseButton::Right);
    BeginWindowDrag(forms, FormId::Form1, MouseButton::Middle);
    EXPECT_TRUE(forms.journal.empty());
    BeginWindowDrag(forms, FormId::Form1, MouseButton::Left);
    EXPECT_EQ(forms.journal, std::vector<std::string>{"BeginDrag Form1"});
}

TEST(DiscPicturesTest, DiscFollowsTheOutlineWithANavyRim)
{
    const DiscPicture idle = IdlePicture();
    std::set<int> interior;
    for (int y = 0; y < discPictureSide; ++y) {
        for (int x = 0; x < discPictureSide; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * discPictureSide + x;
            bool inRegion = false;
            for (const PixelRectangle& r : discOutline)
                inRegion = inRegion || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            EXPECT_EQ(idle.transparent[at], !inRegion) << x << "," << y;
            const bool edge = x == 0 || y == 1 || x == 29 || y == 31;
            if (inRegion && edge) {
                EXPECT_EQ(idle.colourIndex[at], 4) << "navy rim at " << x << "," << y;
            }
            if (inRegion)
                interior.insert(idle.colourIndex[at]);
        }
    }
    EXPECT_EQ(interior, (std::set<int>{4, 9, 10, 12, 15}));  // navy, red, green, blue, white
    EXPECT_EQ(standardPalette16[4].blue, 128);
    EXPECT_EQ(standardPalette16[10].green, 255);
}

TEST(DiscPicturesTest, BusyPictureExchangesGreenWithWhiteAndRedWithBlue)
{
    const DiscPicture idle = IdlePicture();
    const DiscPicture busy = BusyPicture();
    EXPECT_EQ(busy.transparent, idle.transparent);
    auto exchanged = [](std::uint8_t index) -> std::uint8_t {
        switch (index) {
        case 10: return 15;
        case 15: return 10;
        case 9: return 12;
        case 12: return 9;
        default: return index;
        }
    };
    for (std::size_t at = 0; at < busy.colourIndex.size(); ++at)
        if (!idle.transparent[at]) {
            ASSERT_EQ(busy.colourIndex[at], exchanged(idle.colourIndex[at])) << at;
        }
}

}  // namespace
}  // namespace pirokel
