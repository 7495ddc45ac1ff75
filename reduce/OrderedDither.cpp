// Ordered dithering: an 8×8 Bayer threshold moves each pixel's colour
// towards lighter or darker by up to a half (256 colours) or a third (16) of
// the spacing of the palette around it (the distance from the entry nearest
// to the pixel to the entry nearest to that one), and the moved colour takes
// its nearest entry. The result
// depends only on a pixel's position and colour, so frames, tiles and parts
// of a picture dither alike. Pixels whose colour is an entry keep it.
#include "QualityMapping.h"

#include "ReductionPathTraits.h"
#include "CellNearest.h"
#include "RowBands.h"
#include "SourcePixels.h"
#include "SquareRoot.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace pirokel {
namespace {

constexpr std::array<std::array<std::int32_t, 8>, 8> bayer = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// Each entry's distance to its nearest other entry, in channel steps.
std::array<std::int32_t, 256> Spacing(const PaletteLookup& lookup)
{
    std::array<std::int32_t, 256> spacing{};
    for (int e = 0; e < lookup.Size(); ++e) {
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        const Colour& a = lookup.ColourOf(e);
        for (int o = 0; o < lookup.Size(); ++o) {
            const Colour& b = lookup.ColourOf(o);
            if (o == e || a == b)
                continue;
            const std::int64_t db = a.blue - b.blue, dg = a.green - b.green, dr = a.red - b.red;
            best = std::min(best, db * db + dg * dg + dr * dr);
        }
        spacing[static_cast<std::size_t>(e)] = best == std::numeric_limits<std::int64_t>::max() ? 0 : static_cast<std::int32_t>(SquareRoot(best));
    }
    return spacing;
}

}  // namespace

void MapWithOrderedDither(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers,
                          const Palette& palette, PictureCells cells)
{
    const ReductionPathTraits traits = TraitsOf(form);
    const SourceColours source(workspace, form);
    const PaletteLookup lookup(palette);
    const std::array<std::int32_t, 256> spacing = Spacing(lookup);
    const std::int64_t width = source.Width(), height = source.Height();
    const std::int64_t outputStride = OutputStride(workspace, traits);
    workspace.outputPixels.AssignForOverwrite(static_cast<std::size_t>(outputStride * height));
    std::uint8_t* output = workspace.outputPixels.WritableData();

    // From -1/2 to +1/2 of the spacing at 256 colours, -1/3 to +1/3 at 16
    // (16 entries lie far apart, and a wider pattern there costs more than
    // the tone it keeps), in 64 steps.
    const std::int32_t amplitude = traits.paletteSize > 16 ? 128 : 192;
    // Each entry's offset for each threshold, found once.
    std::vector<std::array<std::int16_t, 64>> offsets(static_cast<std::size_t>(lookup.Size()));
    for (std::size_t e = 0; e < offsets.size(); ++e)
        for (std::int32_t t = 0; t < 64; ++t)
            offsets[e][static_cast<std::size_t>(t)] = static_cast<std::int16_t>((2 * t - 63) * spacing[e] / amplitude);
    CellNearest nearest(lookup);
    nearest.FillCells(cells, workers);
    const SourcePixels pixels(source, lookup);
    // For an indexed source, each table colour's nearest entry, found once.
    std::array<std::int16_t, 256> tableBase{};
    if (source.Indexed())
        for (int i = 0; i < 256; ++i)
            tableBase[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(nearest.Entry(source.TableColour(static_cast<std::uint8_t>(i))));
    const auto mapRow = [&]<bool indexed>(const std::uint8_t* row, const std::array<std::int32_t, 8>& thresholds, std::uint8_t* indices) {
        for (std::int64_t x = 0; x < width; ++x) {
            const auto [colour, exact] = pixels.At<indexed>(row, x);
            if (exact >= 0) {
                indices[x] = static_cast<std::uint8_t>(exact);
                continue;
            }
            const int base = indexed ? tableBase[row[x]] : nearest.Entry(colour);
            const std::int32_t offset = offsets[static_cast<std::size_t>(base)][static_cast<std::size_t>(thresholds[static_cast<std::size_t>(x & 7)])];
            // A threshold near the middle moves a colour by nothing where the
            // palette is dense, and the colour keeps its nearest entry.
            if (offset == 0) {
                indices[x] = static_cast<std::uint8_t>(base);
                continue;
            }
            auto move = [&](std::uint8_t channel) { return static_cast<std::uint8_t>(std::clamp(channel + offset, 0, 255)); };
            indices[x] = static_cast<std::uint8_t>(nearest.Entry({move(colour.blue), move(colour.green), move(colour.red)}));
        }
    };
    ForEachRowBand(workers, height, RowBandCount(workers, width, height), [&](const RowBand& band) {
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(width));
        for (std::int64_t y = band.firstRow; y < band.endRow; ++y) {
            const auto& thresholds = bayer[static_cast<std::size_t>(y & 7)];
            if (source.Indexed())
                mapRow.template operator()<true>(source.Row(y), thresholds, indices.data());
            else
                mapRow.template operator()<false>(source.Row(y), thresholds, indices.data());
            StoreIndexRow(output + y * outputStride, outputStride, indices.data(), width, traits.packedOutput);
        }
    });
}

}  // namespace pirokel
