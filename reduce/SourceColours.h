// A loaded source's pixels as colours, whichever form stores them: three
// bytes a pixel, or an index into the colour table in palette256.
#pragma once

#include "ReductionPathTraits.h"
#include "Oklab.h"

#include "core/ConversionWorkspace.h"

#include <array>
#include <cstdint>

namespace pirokel {

class SourceColours {
public:
    SourceColours(const ConversionWorkspace& workspace, ReductionForm form)
        : m_traits(TraitsOf(form)), m_width(workspace.infoHeader.biWidth), m_height(workspace.infoHeader.biHeight),
          m_stride(SourceStride(workspace, m_traits)), m_pixels(workspace.sourcePixels.data())
    {
        for (std::size_t i = 0; i < 256; ++i) {
            const RGBQUAD& q = workspace.palette256[i];
            m_table[i] = {q.rgbBlue, q.rgbGreen, q.rgbRed};
        }
    }

    std::int64_t Width() const { return m_width; }
    std::int64_t Height() const { return m_height; }
    bool Indexed() const { return m_traits.indexedSource; }
    // Stored rows, bottom row first.
    const std::uint8_t* Row(std::int64_t y) const { return m_pixels + y * m_stride; }
    Colour At(const std::uint8_t* row, std::int64_t x) const
    {
        if (m_traits.indexedSource)
            return m_table[row[x]];
        return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    }
    const Colour& TableColour(std::uint8_t index) const { return m_table[index]; }

private:
    ReductionPathTraits m_traits;
    std::int64_t m_width, m_height, m_stride;
    const std::uint8_t* m_pixels;
    std::array<Colour, 256> m_table{};
};

// Stores one row of palette indices in the output's layout, its padding zero.
inline void StoreIndexRow(std::uint8_t* out, std::int64_t outputStride, const std::uint8_t* indices, std::int64_t width,
                          bool packed)
{
    const std::int64_t used = packed ? (width + 1) / 2 : width;
    for (std::int64_t i = used; i < outputStride; ++i)
        out[i] = 0;
    if (packed)
        StorePackedRow(out, width, [&](std::int64_t x) { return indices[x]; });
    else
        for (std::int64_t x = 0; x < width; ++x)
            out[x] = indices[x];
}

}  // namespace pirokel
