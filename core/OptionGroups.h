// The options, one row a group: the menu group of the popup menu that shows
// it, the key of the settings file that keeps it, its items' captions, and
// how a stored value names an item. Start-up restores the check marks from
// these rows, the menu is built and its picks handled from them, the driver
// finds its keys here, and the usage text lists them; an option is one row
// here plus what it does.
//
// An item's number is its index in the group, and the value written for it is
// that number as decimal text, "0" for the first.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace pirokel {

// The groups, in the order of the rows below, of the menu and of start-up.
enum class OptionGroup {
    mclor,  // target colour count of true-colour images
    mf,     // output naming
    mo,     // log window during runs
    mpal,   // the palette chosen when the colours do not fit
    mdit,   // the dithering of the mapping
};

// How the number at the start of a stored value names an item.
enum class ItemNaming {
    // Any number but 0 names item 1 of a two-item group, as the conversion
    // reads Transcolor: a stray value still means 16 colours, and shows so.
    NonZeroIsItemOne,
    // The number, rounded to the nearest integer, names its item; a number
    // that names none names item 0, so that no stray value picks an item
    // other than the first (overwriting the source, say).
    ExactItemOrFirst,
};

inline constexpr std::size_t maximumItems = 4;

struct OptionGroupRow {
    OptionGroup group;
    std::string_view name;         // the menu group, "mclor"
    std::string_view menuName;     // the submenu of mpop that holds its items
    std::string_view menuCaption;
    std::string_view section;      // of the settings file
    std::string_view key;
    ItemNaming naming;
    // By item number; the unused places stay empty.
    std::array<std::string_view, maximumItems> captions;
    // What the option chooses, in English, for the usage text (whose
    // Japanese half names it by menuCaption).
    std::string_view summary;

    constexpr int ItemCount() const
    {
        int count = 0;
        while (count < static_cast<int>(maximumItems) && !captions[static_cast<std::size_t>(count)].empty())
            ++count;
        return count;
    }
};

inline constexpr std::array optionGroups = {
    OptionGroupRow{OptionGroup::mclor, "mclor", "mcl", "減色", "Option", "Transcolor", ItemNaming::NonZeroIsItemOne,
                   {"256色", "16色"}, "the colour count of true-colour pictures"},
    OptionGroupRow{OptionGroup::mf, "mf", "mofn", "出力ファイル名", "Option", "FileName", ItemNaming::ExactItemOrFirst,
                   {"後ろに色数を付加して作成", "元のファイルを上書き"},
                   "where the result is written"},
    OptionGroupRow{OptionGroup::mo, "mo", "mol", "出力結果", "Option", "FileInf", ItemNaming::ExactItemOrFirst,
                   {"結果を表示しない", "結果を表示する"}, "whether the log strip is shown during a run"},
    // The two modes beyond the histogram conversion; their first items are
    // that conversion, byte for byte.
    OptionGroupRow{OptionGroup::mpal, "mpal", "mpl", "パレット", "Option", "Palette", ItemNaming::ExactItemOrFirst,
                   {"標準", "高画質"}, "the palette when the colours do not fit (histogram or quality)"},
    OptionGroupRow{OptionGroup::mdit, "mdit", "mdi", "ディザ", "Option", "Dither", ItemNaming::ExactItemOrFirst,
                   {"なし", "誤差拡散", "規則ディザ"}, "the dithering (none, error diffusion or ordered)"},
};

constexpr const OptionGroupRow& RowOf(OptionGroup group)
{
    return optionGroups[static_cast<std::size_t>(group)];
}

// Each row stands at its group's place, and every group has an item 0 for an
// empty value to name.
static_assert([] {
    for (std::size_t i = 0; i < optionGroups.size(); ++i)
        if (static_cast<std::size_t>(optionGroups[i].group) != i || optionGroups[i].ItemCount() < 2)
            return false;
    return true;
}());

// The item a stored value names, by the row's rule; an empty value, or one
// that does not start with a number, names item 0.
int ItemNamed(const OptionGroupRow& row, std::string_view value);

// The item a pick of the menu stands for: the item of that index; any other
// index the last item, so that in a group of two any index but 0 is item 1.
int ItemPicked(const OptionGroupRow& row, int index);

// The value stored for an item: its number as decimal text.
std::string ItemValue(int item);

}  // namespace pirokel
