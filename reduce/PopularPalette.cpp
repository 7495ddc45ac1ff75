// The popularity palette: count the pixels of each colour bin, then put the
// most populated bins first with an exchange selection. The selection is not a
// sort: which of several equally populated bins comes first depends on the
// exchanges made before, and every output depends on that order, so the loop
// below is the exact rule and must not be replaced by a sort or a heap.
#include "Passes.h"

#include "FormTraits.h"
#include "RowBands.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace pirokel {
namespace {

using BinCounts = std::array<std::uint32_t, 4096>;

// Counting is split into row bands with a table each; the sums are the same
// whatever the split.
void CountTrueColour(const ConversionWorkspace& workspace, const FormTraits& traits, BinCounts& counts)
{
    const std::int64_t width = workspace.infoHeader.biWidth;
    const std::int64_t height = workspace.infoHeader.biHeight;
    const std::int64_t stride = SourceStride(workspace, traits);
    const std::uint8_t* source = workspace.sourcePixels.data();
    const int bandCount = RowBandCount(width, height);
    std::vector<BinCounts> bandCounts(static_cast<std::size_t>(bandCount));

    ForEachRowBand(height, bandCount, [&](const RowBand& band) {
        BinCounts& local = bandCounts[static_cast<std::size_t>(band.index)];
        local.fill(0);
        for (std::int64_t y = band.firstRow; y < band.endRow; ++y) {
            const std::uint8_t* row = source + y * stride;
            if (traits.paletteSize == 256) {
                for (std::int64_t x = 0; x < width; ++x)
                    ++local[static_cast<std::size_t>((row[3 * x + 2] >> 4) << 8 | (row[3 * x + 1] >> 4) << 4 | row[3 * x] >> 4)];
            } else {
                for (std::int64_t x = 0; x < width; ++x)
                    ++local[static_cast<std::size_t>((row[3 * x + 2] >> 5) << 6 | (row[3 * x + 1] >> 5) << 3 | row[3 * x] >> 5)];
            }
        }
    });
    counts.fill(0);
    for (const BinCounts& local : bandCounts)
        for (int k = 0; k < traits.binCount; ++k)
            counts[static_cast<std::size_t>(k)] += local[static_cast<std::size_t>(k)];
}

// The indexed form counts only columns 0, 3, 6, ... of every row: a fast
// sample of the picture that the mapping pass does not share (it maps every
// pixel), so colours only in skipped columns get no count of their own.
void CountIndexed(const ConversionWorkspace& workspace, const FormTraits& traits, BinCounts& counts)
{
    const std::int64_t width = workspace.infoHeader.biWidth;
    const std::int64_t height = workspace.infoHeader.biHeight;
    const std::int64_t stride = SourceStride(workspace, traits);
    const std::uint8_t* source = workspace.sourcePixels.data();
    const int bandCount = RowBandCount(width / 3 + 1, height);
    std::vector<std::array<std::uint32_t, 256>> bandCounts(static_cast<std::size_t>(bandCount));

    ForEachRowBand(height, bandCount, [&](const RowBand& band) {
        auto& local = bandCounts[static_cast<std::size_t>(band.index)];
        local.fill(0);
        for (std::int64_t y = band.firstRow; y < band.endRow; ++y) {
            const std::uint8_t* row = source + y * stride;
            for (std::int64_t x = 0; x <= width - 1; x += 3)
                ++local[row[x]];
        }
    });
    counts.fill(0);
    for (const auto& local : bandCounts)
        for (std::size_t sourceIndex = 0; sourceIndex < 256; ++sourceIndex) {
            const RGBQUAD& colour = workspace.palette256[sourceIndex];
            counts[static_cast<std::size_t>(BinKey(traits, colour.rgbBlue, colour.rgbGreen, colour.rgbRed))] +=
                local[sourceIndex];
        }
}

}  // namespace

void BuildPopularPalette(ConversionWorkspace& workspace, ReductionForm form)
{
    const FormTraits traits = TraitsOf(form);
    const int binCount = traits.binCount;
    const int paletteSize = traits.paletteSize;
    auto& histogram = workspace.histogram;

    BinCounts counts;
    if (traits.indexedSource)
        CountIndexed(workspace, traits, counts);
    else
        CountTrueColour(workspace, traits, counts);

    for (int k = 0; k < binCount; ++k) {
        histogram[static_cast<std::size_t>(k)].count = static_cast<std::int32_t>(counts[static_cast<std::size_t>(k)]);
        histogram[static_cast<std::size_t>(k)].key = static_cast<std::int16_t>(k);
        workspace.binSlot[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(2 * paletteSize);
    }

    // Exchange selection: position i takes every later record whose count is
    // strictly larger than what it holds at that moment, and the displaced
    // record moves to where the larger one stood.
    for (int i = 0; i < paletteSize; ++i) {
        HistogramBin& top = histogram[static_cast<std::size_t>(i)];
        for (int k = i + 1; k < binCount; ++k) {
            if (top.count < histogram[static_cast<std::size_t>(k)].count)
                std::swap(top, histogram[static_cast<std::size_t>(k)]);
        }
        workspace.binSlot[static_cast<std::size_t>(top.key)] = static_cast<std::int16_t>(paletteSize + i);
    }

    std::span<RGBQUAD> palette = TargetPalette(workspace, traits);
    for (int i = 0; i < paletteSize; ++i) {
        const RGBQUAD corner = CornerColour(traits, histogram[static_cast<std::size_t>(i)].key);
        SetColour(palette[static_cast<std::size_t>(i)], corner.rgbBlue, corner.rgbGreen, corner.rgbRed);
    }
}

}  // namespace pirokel
