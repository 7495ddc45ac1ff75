// The colour-reduction passes. Each works on the workspace in place and splits
// its rows over the given threads. ReduceToPalette (Reducer.h) runs them in the
// order of a form; the tests also call them one by one.
#pragma once

#include "ReductionForm.h"
#include "WorkerThreads.h"

#include "core/ConversionWorkspace.h"

#include <array>
#include <cstdint>

namespace pirokel {

// The first pixel met in a colour bin by the popularity pass's walk.
struct BinFirstPixel {
    static constexpr std::uint64_t notMet = ~std::uint64_t{0};
    std::uint64_t position = notMet;  // y * width + x, in storage order
    std::uint8_t blue = 0, green = 0, red = 0;
};

// Where the popularity pass's walk first met each bin: all that the mapping
// pass needs to know of the walk's order, so that it needs no walk of its own.
struct BinFirstPixels {
    // By key, for the bins met; the entries of the others are not read.
    std::array<BinFirstPixel, 4096> bins;
    // The keys of the bins met, in the order the walk met their first pixels.
    std::array<std::int16_t, 4096> metInOrder;
    int metCount = 0;
};

// Collects the distinct colours in the order first met, entry 0 counting as
// present from the start; sets colourCount (256 or 16 on overflow).
// TrueColourTo256 and IndexedTo16 only.
void CollectExactPalette(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers);

// Counts the colour bins and puts the most populated first, as the exchange
// selection leaves them; writes corner colours into the target palette, and
// the first pixel of every bin met, and the order they were met in, into
// firstPixels.
void BuildPopularPalette(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers,
                         BinFirstPixels& firstPixels);

// Maps every pixel to the palette BuildPopularPalette just chose, given the
// first pixels it noted: refines winners to the exact colour of their first
// pixel and caches a nearest entry for every other bin.
void MapToPalette(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers,
                  const BinFirstPixels& firstPixels);

}  // namespace pirokel
