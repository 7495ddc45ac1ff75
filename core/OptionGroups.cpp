/*
 * Maps stored text or a menu index to an item number the row has, and an item number back to text.
 */
#include "OptionGroups.h"

#include "LeadingNumber.h"

namespace pirokel {

int ItemNamed(const OptionGroupRow& row, std::string_view value)
{
    const double number = LeadingNumber(value);
    switch (row.naming) {
    case ItemNaming::NonZeroIsItemOne: return number != 0 ? 1 : 0;
    case ItemNaming::ExactItemOrFirst: {
        const auto item = RoundToItemNumber(number);
        // With two items, 2 is past the end and gives 0.
        return item && *item >= 0 && *item < row.ItemCount() ? *item : 0;
    }
    }
    return 0;
}

int ItemPicked(const OptionGroupRow& row, int index)
{
    // With three items, -1 and 3 both give 2.
    return index >= 0 && index < row.ItemCount() ? index : row.ItemCount() - 1;
}

std::string ItemValue(int item)
{
    return std::to_string(item);
}

}  // namespace pirokel
