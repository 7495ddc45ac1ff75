// The rules by which a row of the option table reads a stored value and a
// pick, on the rows as they stand: two items each, and the dithering's three
// (the rows are also held, through start-up and the menu, by
// MainWindowBehaviourTest).
#include "core/OptionGroups.h"

#include <gtest/gtest.h>

#include <string>

namespace pirokel {
namespace {

const OptionGroupRow& threeItems = RowOf(OptionGroup::mdit);

TEST(OptionGroupsTest, StoredValueNamesAnItemByTheRowsRule)
{
    struct Row {
        const char* value;
        int colours, naming, three;  // the item named in mclor, in mf (and mpal), in mdit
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
        // A stray value means the design's palette, never a surprise mode.
        EXPECT_EQ(ItemNamed(RowOf(OptionGroup::mpal), row.value), row.naming) << '"' << row.value << '"';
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
