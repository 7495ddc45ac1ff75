// Maps every pixel to the popularity palette. A walk over the stored rows
// decides each bin once, at the first pixel met in it: a winning bin's entry
// takes that pixel's exact colour; any other bin is given the entry nearest to
// its corner colour among the palette as it stands at that moment (winners not
// yet met still hold corner colours), lowest index on ties, and keeps that
// entry for all its later pixels even if the palette changes afterwards.
//
// Since a bin's answer depends only on when it is first met, the work is done
// in two steps with the same result: decide the bins in the order of their
// first pixels, which the popularity pass noted while counting, then store
// every pixel's index by its bin (row bands side by side).
#include "Passes.h"

#include "FormTraits.h"
#include "RowBands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace pirokel {
namespace {

constexpr std::uint64_t notMet = BinFirstPixel::notMet;

int Distance(const RGBQUAD& entry, const RGBQUAD& corner)
{
    const int blue = entry.rgbBlue - corner.rgbBlue;
    const int green = entry.rgbGreen - corner.rgbGreen;
    const int red = entry.rgbRed - corner.rgbRed;
    return blue * blue + green * green + red * red;
}

// Decides every bin that occurs, as the walk would at its first pixel.
void DecideBins(ConversionWorkspace& workspace, const FormTraits& traits, WorkerThreads& workers, const BinFirstPixels& first)
{
    const int paletteSize = traits.paletteSize;
    std::span<RGBQUAD> palette = TargetPalette(workspace, traits);
    auto& binSlot = workspace.binSlot;

    // When each entry stops holding its corner colour: the first pixel of its
    // winning bin, or never.
    std::vector<RGBQUAD> corner(palette.begin(), palette.begin() + paletteSize);
    std::vector<std::uint64_t> refinedAt(static_cast<std::size_t>(paletteSize), notMet);
    std::vector<int> losers;
    for (int key = 0; key < traits.binCount; ++key) {
        const BinFirstPixel& pixel = first[static_cast<std::size_t>(key)];
        if (pixel.position == notMet)
            continue;
        const int slot = binSlot[static_cast<std::size_t>(key)];
        if (slot >= paletteSize && slot < 2 * paletteSize) {
            const int entry = slot - paletteSize;
            refinedAt[static_cast<std::size_t>(entry)] = pixel.position;
            SetColour(palette[static_cast<std::size_t>(entry)], pixel.blue, pixel.green, pixel.red);
            binSlot[static_cast<std::size_t>(key)] = static_cast<std::int16_t>(entry);
        } else if (slot >= 2 * paletteSize) {
            losers.push_back(key);
        }
    }

    // A losing bin sees each entry as it stood when the bin's first pixel was
    // met. Positions are unique per pixel, so "before" is never ambiguous.
    auto nearest = [&](int key) {
        const std::uint64_t when = first[static_cast<std::size_t>(key)].position;
        const RGBQUAD target = CornerColour(traits, key);
        int best = std::numeric_limits<int>::max();
        int bestEntry = 0;
        for (int e = 0; e < paletteSize; ++e) {
            const RGBQUAD& seen = refinedAt[static_cast<std::size_t>(e)] < when ? palette[static_cast<std::size_t>(e)]
                                                                              : corner[static_cast<std::size_t>(e)];
            const int distance = Distance(seen, target);
            if (distance < best) {
                best = distance;
                bestEntry = e;
            }
        }
        return bestEntry;
    };
    std::vector<std::int16_t> answers(losers.size());
    const int bandCount = losers.size() > 256 ? RowBandCount(workers, std::int64_t{1} << 20, 64) : 1;
    ForEachRowBand(workers, static_cast<std::int64_t>(losers.size()), bandCount, [&](const RowBand& band) {
        for (std::int64_t i = band.firstRow; i < band.endRow; ++i)
            answers[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(nearest(losers[static_cast<std::size_t>(i)]));
    });
    for (std::size_t i = 0; i < losers.size(); ++i)
        binSlot[static_cast<std::size_t>(losers[i])] = answers[i];
}

void StoreIndices(ConversionWorkspace& workspace, const FormTraits& traits, WorkerThreads& workers)
{
    const std::int64_t width = workspace.infoHeader.biWidth;
    const std::int64_t height = workspace.infoHeader.biHeight;
    const std::int64_t sourceStride = SourceStride(workspace, traits);
    const std::int64_t outputStride = OutputStride(workspace, traits);
    // Every byte is written below, the row padding included.
    workspace.outputPixels.AssignForOverwrite(static_cast<std::size_t>(outputStride * height));
    const std::uint8_t* source = workspace.sourcePixels.data();
    std::uint8_t* output = workspace.outputPixels.data();
    const std::int64_t usedBytes = traits.packedOutput ? (width + 1) / 2 : width;

    // Every bin that occurs is decided now; bins that do not occur are never looked up.
    std::array<std::uint8_t, 4096> indexOfBin{};
    for (int key = 0; key < traits.binCount; ++key) {
        const int slot = workspace.binSlot[static_cast<std::size_t>(key)];
        indexOfBin[static_cast<std::size_t>(key)] = slot < traits.paletteSize ? static_cast<std::uint8_t>(slot) : 0;
    }
    std::array<std::uint8_t, 256> indexOfSource{};
    if (traits.indexedSource)
        for (std::size_t i = 0; i < 256; ++i) {
            const RGBQUAD& c = workspace.palette256[i];
            indexOfSource[i] = indexOfBin[static_cast<std::size_t>(BinKey(traits.keyBits, c.rgbBlue, c.rgbGreen, c.rgbRed))];
        }

    // The true-colour forms' key widths as constants, so that the shifts in
    // the loops below are.
    constexpr int keyBits256 = TraitsOf(ReductionForm::TrueColourTo256).keyBits;
    constexpr int keyBits16 = TraitsOf(ReductionForm::TrueColourTo16).keyBits;
    ForEachRowBand(workers, height, RowBandCount(workers, width, height), [&](const RowBand& band) {
        for (std::int64_t y = band.firstRow; y < band.endRow; ++y) {
            const std::uint8_t* row = source + y * sourceStride;
            std::uint8_t* out = output + y * outputStride;
            std::fill(out + usedBytes, out + outputStride, std::uint8_t{0});
            if (traits.indexedSource) {
                for (std::int64_t x = 0; x < width; ++x)
                    StorePackedIndex(out, x, indexOfSource[row[x]]);
            } else if (traits.packedOutput) {
                for (std::int64_t x = 0; x < width; ++x)
                    StorePackedIndex(out, x, indexOfBin[static_cast<std::size_t>(BinKey(keyBits16, row[3 * x], row[3 * x + 1], row[3 * x + 2]))]);
            } else {
                for (std::int64_t x = 0; x < width; ++x)
                    out[x] = indexOfBin[static_cast<std::size_t>(BinKey(keyBits256, row[3 * x], row[3 * x + 1], row[3 * x + 2]))];
            }
        }
    });
}

}  // namespace

void MapToPalette(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers,
                  const BinFirstPixels& firstPixels)
{
    const FormTraits traits = TraitsOf(form);
    DecideBins(workspace, traits, workers, firstPixels);
    StoreIndices(workspace, traits, workers);
}

}  // namespace pirokel
