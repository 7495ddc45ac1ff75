// The rules by which a row of the option table reads a stored value and a
// pick, on the rows as they stand and on a row of three items such as a new
// option may bring (the rows of two items are also held, through start-up and
// the menu, by MainWindowBehaviourTest).
#include "core/OptionGroups.h"

#include <gtest/gtest.h>

#include <string>

namespace pirokel {
namespace {

constexpr OptionGroupRow threeItems{OptionGroup::mo, "test", "testMenu", "テスト", "Option", "Test",
                                    ItemNaming::ExactItemOrFirst, {"一", "二", "三"}, "a group of three items"};

TEST(OptionGroupsTest, StoredValueNamesAnItemByTheRowsRule)
{
    struct Row {
        const char* value;
        int colours, naming, three;  // the item named in mclor, in mf, in the row of three
    };
    const Row rows[] = {
        {"", 0, 0, 0},
        {"0", 0, 0, 0},
        {"1", 1, 1, 1},
        {"2", 1, 0, 2},
        {"2.4 by hand", 1, 0, 2},
        {"2.5", 1, 0, 2},  // halves go to the even neighbour
        {"3", 1, 0, 0},
        {"-1", 1, 0, 0},
        {"0.4", 1, 0, 0},
        {"abc", 0, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ItemNamed(RowOf(OptionGroup::mclor), row.value), row.colours) << '"' << row.value << '"';
        EXPECT_EQ(ItemNamed(RowOf(OptionGroup::mf), row.value), row.naming) << '"' << row.value << '"';
        EXPECT_EQ(ItemNamed(threeItems, row.value), row.three) << '"' << row.value << '"';
    }
}

TEST(OptionGroupsTest, PickStandsForItsItemAndAnyOtherIndexForTheLast)
{
    EXPECT_EQ(threeItems.ItemCount(), 3);
    EXPECT_EQ(ItemPicked(threeItems, 0), 0);
    EXPECT_EQ(ItemPicked(threeItems, 2), 2);
    EXPECT_EQ(ItemPicked(threeItems, 3), 2);
    EXPECT_EQ(ItemPicked(threeItems, -1), 2);
    // In a group of two, as the design's handlers read an index: any but 0 is item 1.
    EXPECT_EQ(ItemPicked(RowOf(OptionGroup::mf), 7), 1);
    EXPECT_EQ(ItemValue(2), "2");
    EXPECT_EQ(ItemValue(0), "0");
}

}  // namespace
}  // namespace pirokel
