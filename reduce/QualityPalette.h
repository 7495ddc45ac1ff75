// The quality palette: the colours that a histogram of the picture, a
// variance split and a few rounds of k-means in OKLab choose, with entries
// kept for small details far from every other entry and entries snapped to
// the picture's own flat colours. A picture whose colours fit keeps them.
#pragma once

#include "Oklab.h"
#include "ReductionForm.h"
#include "WorkerThreads.h"

#include "core/ConversionWorkspace.h"

#include <array>
#include <cstdint>
#include <span>

namespace pirokel {

struct Palette {
    std::array<Colour, 256> colours{};
    int size = 0;
};

// The design's palette of a form (its first 256 or 16 entries), to dither with.
Palette PaletteOfEntries(std::span<const RGBQUAD> entries);
// Writes the palette's colours into entries; rgbReserved and the entries
// beyond the palette's size keep what they held.
void StoreColours(const Palette& palette, std::span<RGBQUAD> entries);

// The colour bins of a true-colour source: 6 bits a channel, red's highest.
inline constexpr int qualityBinBits = 6;
inline constexpr int qualityBinCount = 1 << (3 * qualityBinBits);
constexpr int QualityBinOf(const Colour& c)
{
    constexpr int shift = 8 - qualityBinBits;
    return (c.red >> shift) << (2 * qualityBinBits) | (c.green >> shift) << qualityBinBits | c.blue >> shift;
}
// The lowest colour of a bin: its channels' bits below the bin's are zero.
constexpr Colour QualityBinCorner(int bin)
{
    constexpr int shift = 8 - qualityBinBits, mask = (1 << qualityBinBits) - 1;
    return {static_cast<std::uint8_t>((bin & mask) << shift), static_cast<std::uint8_t>((bin >> qualityBinBits & mask) << shift),
            static_cast<std::uint8_t>((bin >> 2 * qualityBinBits & mask) << shift)};
}

// What the palette will be mapped with. A palette that error diffusion
// spreads the picture over reaches out further than one whose entries each
// stand for their own pixels: a mix of entries can only give colours between
// them.
enum class PaletteUse {
    Nearest,   // each pixel its nearest entry, or ordered dithering
    Diffused,  // error diffusion
};

// Reads the loaded source (true-colour rows, or 8-bit rows and their colour
// table in palette256) and chooses at most 256 or 16 colours for form. The
// workspace is not changed.
// With cells, also gives the cells of 6 bits a channel that the picture's
// colours lie in, for the mapping (PictureCells): of a true-colour picture
// whose colours do not fit, and none otherwise.
Palette BuildQualityPalette(const ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers, PaletteUse use,
                            std::vector<std::int32_t>* cells = nullptr);

}  // namespace pirokel
