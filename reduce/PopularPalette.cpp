// The popularity palette: count the pixels of each colour bin, then put the
// most populated bins first with the exchange selection (ExchangeSelection.h).
// The selection is not a sort: which of several equally populated bins comes
// first depends on the exchanges made before, and every output depends on
// that order.
//
// The counting walk also notes the first pixel of every bin, which is all the
// mapping pass needs to know of the walk's order.
#include "Passes.h"

#include "BinKeys.h"
#include "ExchangeSelection.h"
#include "ReductionPathTraits.h"
#include "RowBands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace pirokel {
namespace {

using Histogram = std::array<HistogramBin, 32768>;
constexpr std::uint64_t notMet = BinFirstPixel::notMet;

// A band's counting tables and the first pixel it met in each bin. They live
// with the band list on the heap: at 130 KiB they would not fit a small
// stack, and they are left unwritten until the band's walk writes them.
struct BandResult {
    // Neighbouring pixels mostly share a bin; tables taken in turn keep the
    // increments of one bin from waiting on each other: four tables of 4096
    // bins or eight of 512, as many as stay in the first-level cache. Each
    // band clears its own tables and adds them up into the first when its
    // walk is done.
    std::array<std::uint32_t, 4 * 4096> counts;
    // Whether the band met the bin, and where first: a note is written only
    // when its bin is first met, and read only where met says so; the keys
    // of the bins met, in the order met.
    std::array<bool, 4096> met;
    struct FirstPixel {
        std::uint64_t position;
        std::uint8_t blue, green, red;
    };
    std::array<FirstPixel, 4096> first;
    std::array<std::int16_t, 4096> metInOrder;
    int metCount;
};
static_assert(std::is_trivially_default_constructible_v<BandResult>);

// Row bands are counted side by side; sums do not depend on the split, and a
// bin's first pixel is the one in the earliest band that met it. The bands
// lie in storage order, each lists its bins in the order it met them, so the
// bins met in order are the bands' lists one after the other, each bin where
// it is first listed.
void MergeBands(std::span<const BandResult> bands, int binCount, Histogram& histogram, BinFirstPixels& first)
{
    for (int k = 0; k < binCount; ++k) {
        const auto key = static_cast<std::size_t>(k);
        std::int32_t count = 0;
        for (const BandResult& band : bands)
            count += static_cast<std::int32_t>(band.counts[key]);
        histogram[key].count = count;
    }
    std::array<bool, 4096> listed{};
    first.metCount = 0;
    for (const BandResult& band : bands)
        for (int i = 0; i < band.metCount; ++i) {
            const auto key = static_cast<std::size_t>(band.metInOrder[static_cast<std::size_t>(i)]);
            if (listed[key])
                continue;
            listed[key] = true;
            const BandResult::FirstPixel& pixel = band.first[key];
            first.bins[key] = {pixel.position, pixel.blue, pixel.green, pixel.red};
            first.metInOrder[static_cast<std::size_t>(first.metCount++)] = static_cast<std::int16_t>(key);
        }
}

// The counting loop asks nothing of the first-pixel notes but whether every
// pixel of a run falls in a bin the band has met already; only a run with a
// bin not met before is walked again, in order, to note its first pixels. In
// a photo that is about one run in a hundred.
template <int keyBits>
void CountBand(const std::uint8_t* source, std::int64_t stride, std::int64_t width, const RowBand& band, BandResult& result)
{
    constexpr std::size_t binCount = std::size_t{1} << 3 * keyBits;
    constexpr std::size_t tableCount = binCount == 4096 ? 4 : 8;
    static_assert(tableCount * binCount <= std::tuple_size_v<decltype(result.counts)>);
    std::uint32_t* const tables = result.counts.data();
    std::fill_n(tables, tableCount * binCount, 0);
    result.met = {};
    result.metCount = 0;
    alignas(64) std::array<std::uint16_t, binKeyRun> keys;
    for (std::int64_t y = band.firstRow; y < band.endRow; ++y) {
        const std::uint8_t* row = source + y * stride;
        const auto rowStart = static_cast<std::uint64_t>(y * width);
        for (std::int64_t x = 0; x < width; x += binKeyRun) {
            const std::int64_t run = std::min(binKeyRun, width - x);
            TrueColourBinKeys(keyBits, row + 3 * x, run, keys.data());
            bool allMet = true;
            auto count = [&](std::size_t table, std::int64_t i) {
                const std::size_t key = keys[static_cast<std::size_t>(i)];
                allMet &= result.met[key];
                ++tables[table * binCount + key];
            };
            std::int64_t i = 0;
            for (; i + static_cast<std::int64_t>(tableCount) <= run; i += static_cast<std::int64_t>(tableCount))
                for (std::size_t t = 0; t < tableCount; ++t)
                    count(t, i + static_cast<std::int64_t>(t));
            for (; i < run; ++i)
                count(0, i);
            if (allMet)
                continue;
            for (i = 0; i < run; ++i) {
                const std::size_t key = keys[static_cast<std::size_t>(i)];
                if (result.met[key])
                    continue;
                const std::uint8_t* p = row + 3 * (x + i);
                result.met[key] = true;
                result.first[key] = {rowStart + static_cast<std::uint64_t>(x + i), p[0], p[1], p[2]};
                result.metInOrder[static_cast<std::size_t>(result.metCount++)] = static_cast<std::int16_t>(key);
            }
        }
    }
    // A bin not met is 0 in every table.
    for (int i = 0; i < result.metCount; ++i) {
        const auto key = static_cast<std::size_t>(result.metInOrder[static_cast<std::size_t>(i)]);
        for (std::size_t t = 1; t < tableCount; ++t)
            tables[key] += tables[t * binCount + key];
    }
}

void WalkTrueColour(ConversionWorkspace& workspace, const ReductionPathTraits& traits, WorkerThreads& workers, Histogram& histogram,
                    BinFirstPixels& first)
{
    const std::int64_t width = workspace.infoHeader.biWidth;
    const std::int64_t height = workspace.infoHeader.biHeight;
    const std::int64_t stride = SourceStride(workspace, traits);
    const std::uint8_t* source = workspace.sourcePixels.data();
    const int bandCount = RowBandCount(workers, width, height);
    const auto bands = std::make_unique_for_overwrite<BandResult[]>(static_cast<std::size_t>(bandCount));

    constexpr int keyBits256 = TraitsOf(ReductionForm::TrueColourTo256).keyBits;
    constexpr int keyBits16 = TraitsOf(ReductionForm::TrueColourTo16).keyBits;
    ForEachRowBand(workers, height, bandCount, [&](const RowBand& band) {
        BandResult& result = bands[static_cast<std::size_t>(band.index)];
        if (traits.keyBits == keyBits256)
            CountBand<keyBits256>(source, stride, width, band, result);
        else
            CountBand<keyBits16>(source, stride, width, band, result);
    });
    MergeBands({bands.get(), static_cast<std::size_t>(bandCount)}, traits.binCount, histogram, first);
}

// The indexed form counts only columns 0, 3, 6, ... of every row: a fast
// sample of the picture that the mapping pass does not share (it maps every
// pixel), so colours only in skipped columns get no count of their own. First
// pixels are noted over every column, since the mapping meets them all.
void WalkIndexed(ConversionWorkspace& workspace, const ReductionPathTraits& traits, WorkerThreads& workers, Histogram& histogram,
                 BinFirstPixels& first)
{
    const std::int64_t width = workspace.infoHeader.biWidth;
    const std::int64_t height = workspace.infoHeader.biHeight;
    const std::int64_t stride = SourceStride(workspace, traits);
    const std::uint8_t* source = workspace.sourcePixels.data();
    const int bandCount = RowBandCount(workers, width, height);
    struct IndexBand {
        std::array<std::uint32_t, 256> counts{};
        std::array<std::uint64_t, 256> first{};
    };
    std::vector<IndexBand> bands(static_cast<std::size_t>(bandCount));

    ForEachRowBand(workers, height, bandCount, [&](const RowBand& band) {
        IndexBand& result = bands[static_cast<std::size_t>(band.index)];
        result.first.fill(notMet);
        std::array<bool, 256> met{};
        for (std::int64_t y = band.firstRow; y < band.endRow; ++y) {
            const std::uint8_t* row = source + y * stride;
            const auto rowStart = static_cast<std::uint64_t>(y * width);
            for (std::int64_t x = 0; x <= width - 1; x += 3)
                ++result.counts[row[x]];
            for (std::int64_t x = 0; x < width; ++x)
                if (!met[row[x]]) {
                    met[row[x]] = true;
                    result.first[row[x]] = rowStart + static_cast<std::uint64_t>(x);
                }
        }
    });

    for (int k = 0; k < traits.binCount; ++k)
        histogram[static_cast<std::size_t>(k)].count = 0;
    first.bins.fill({});
    for (std::size_t index = 0; index < 256; ++index) {
        const RGBQUAD& colour = workspace.palette256[index];
        const auto key = static_cast<std::size_t>(BinKey(traits.keyBits, colour.rgbBlue, colour.rgbGreen, colour.rgbRed));
        for (const IndexBand& band : bands) {
            histogram[key].count += static_cast<std::int32_t>(band.counts[index]);
            if (band.first[index] < first.bins[key].position)
                first.bins[key] = {band.first[index], colour.rgbBlue, colour.rgbGreen, colour.rgbRed};
        }
    }
    first.metCount = 0;
    for (int k = 0; k < traits.binCount; ++k)
        if (first.bins[static_cast<std::size_t>(k)].position != notMet)
            first.metInOrder[static_cast<std::size_t>(first.metCount++)] = static_cast<std::int16_t>(k);
    // Positions are unique: one pixel, one bin.
    std::sort(first.metInOrder.begin(), first.metInOrder.begin() + first.metCount,
              [&](std::int16_t a, std::int16_t b) {
                  return first.bins[static_cast<std::size_t>(a)].position < first.bins[static_cast<std::size_t>(b)].position;
              });
}

}  // namespace

HistogramHandover BuildPopularPalette(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers,
                                      BinFirstPixels& firstPixels)
{
    const ReductionPathTraits traits = TraitsOf(form);
    const int binCount = traits.binCount;
    const int paletteSize = traits.paletteSize;
    auto& histogram = workspace.histogram;
    BinSlots bins(workspace.binSlot, paletteSize);

    // The walks leave every bin's count in its own record.
    if (traits.indexedSource)
        WalkIndexed(workspace, traits, workers, histogram, firstPixels);
    else
        WalkTrueColour(workspace, traits, workers, histogram, firstPixels);

    for (int k = 0; k < binCount; ++k) {
        histogram[static_cast<std::size_t>(k)].key = static_cast<std::int16_t>(k);
        bins.SetUndecidedLoser(k);
    }

    // Records 0..P-1 now hold the winners in palette order, as the exchange
    // loop leaves them. What records P..N-1 hold is left to the selection:
    // only the winners and binSlot are read after this pass.
    SelectByExchanges(std::span(histogram).first(static_cast<std::size_t>(binCount)), paletteSize);
    for (int i = 0; i < paletteSize; ++i)
        bins.SetUndecidedWinner(histogram[static_cast<std::size_t>(i)].key, i);

    std::span<RGBQUAD> palette = TargetPalette(workspace, traits);
    for (int i = 0; i < paletteSize; ++i) {
        const RGBQUAD corner = CornerColour(traits, histogram[static_cast<std::size_t>(i)].key);
        SetColour(palette[static_cast<std::size_t>(i)], corner.rgbBlue, corner.rgbGreen, corner.rgbRed);
    }
    return {bins, firstPixels};
}

}  // namespace pirokel
