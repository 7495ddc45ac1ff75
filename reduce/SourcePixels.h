// A loaded source's pixels as the dithering walks read them: each pixel's
// colour, and the palette entry that holds it exactly (-1 for none), which
// the walks leave alone. An indexed source's entries are found once for each
// colour of its table; the walks settle the source's form outside their
// loops, so that a pixel's colour stays in registers.
#pragma once

#include "PaletteLookup.h"
#include "SourceColours.h"

#include <array>
#include <cstdint>

namespace pirokel {

class SourcePixels {
public:
    SourcePixels(const SourceColours& source, const PaletteLookup& lookup) : m_source(source), m_lookup(lookup)
    {
        if (source.Indexed())
            for (int i = 0; i < 256; ++i)
                m_tableExact[static_cast<std::size_t>(i)] =
                    static_cast<std::int16_t>(lookup.ExactEntry(source.TableColour(static_cast<std::uint8_t>(i))));
    }

    struct Pixel {
        Colour colour;
        int exact;
    };
    // Pixel x of a stored row of the source, whose form is indexed or not.
    template <bool indexed>
    Pixel At(const std::uint8_t* row, std::int64_t x) const
    {
        if constexpr (indexed)
            return {m_source.TableColour(row[x]), m_tableExact[row[x]]};
        const Colour colour{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
        return {colour, m_lookup.ExactEntry(colour)};
    }

private:
    const SourceColours& m_source;
    const PaletteLookup& m_lookup;
    std::array<std::int16_t, 256> m_tableExact{};
};

}  // namespace pirokel
