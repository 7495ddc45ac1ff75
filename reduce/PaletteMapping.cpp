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

#include "BinKeys.h"
#include "ReductionPathTraits.h"
#include "RowBands.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace pirokel {
namespace {

// The target palette as the walk sees it, one array a channel, so that the
// nearest search runs over every entry at once. 16-bit lanes: a channel's
// difference and its square (at most 255²) fit them.
struct PaletteChannels {
    std::array<std::int16_t, 256> blue{}, green{}, red{};

    void Set(std::size_t entry, std::uint8_t b, std::uint8_t g, std::uint8_t r)
    {
        blue[entry] = b, green[entry] = g, red[entry] = r;
    }
};

std::uint16_t Square(int entryChannel, int targetChannel)
{
    const auto difference = static_cast<std::int16_t>(entryChannel - targetChannel);
    return static_cast<std::uint16_t>(difference * difference);
}

// The entry nearest to a bin's corner colour, the lowest on ties: distance
// and entry are one number, distance × 256 + entry, so that the smallest
// number names it (the largest distance, 3 × 255², leaves room for that).
int NearestEntry(const PaletteChannels& palette, int paletteSize, const RGBQUAD& corner)
{
    std::int32_t best = std::numeric_limits<std::int32_t>::max();
    for (int e = 0; e < paletteSize; ++e) {
        const auto entry = static_cast<std::size_t>(e);
        const std::int32_t distance = std::int32_t{Square(palette.blue[entry], corner.rgbBlue)} +
                                      Square(palette.green[entry], corner.rgbGreen) + Square(palette.red[entry], corner.rgbRed);
        best = std::min(best, distance << 8 | e);
    }
    return best & 0xFF;
}

// Nearest searches worth a thread of their own: below this many distances a
// part costs more to hand over than it saves.
constexpr std::int64_t minimumDistancesPerPart = std::int64_t{1} << 17;

// Decides every bin that occurs, in the order the walk meets their first
// pixels: a winner's entry takes the exact colour of its first pixel, any
// other bin the entry nearest to its corner among the palette as it stands.
void DecideBins(ConversionWorkspace& workspace, const ReductionPathTraits& traits, WorkerThreads& workers, HistogramHandover handover)
{
    const int paletteSize = traits.paletteSize;
    std::span<RGBQUAD> palette = TargetPalette(workspace, traits);
    BinSlots& bins = handover.bins;
    const BinFirstPixels& first = handover.firstPixels;

    const std::span<const std::int16_t> met(first.metInOrder.data(), static_cast<std::size_t>(first.metCount));

    // Every bin is undecided until the last loop below: a winner or a loser.
    auto isWinner = [&](int key) { return bins.IsUndecidedWinner(key); };
    PaletteChannels corners;
    for (std::size_t e = 0; e < static_cast<std::size_t>(paletteSize); ++e)
        corners.Set(e, palette[e].rgbBlue, palette[e].rgbGreen, palette[e].rgbRed);

    // The losers' searches do not change the palette, so the walk can be
    // split: each part starts from the corners with the winners met before
    // its first bin already refined, and walks its own bins in order.
    const auto losers = static_cast<std::int64_t>(std::ranges::count_if(met, [&](std::int16_t key) { return !isWinner(key); }));
    const int parts = workers.PartsFor(losers * paletteSize, minimumDistancesPerPart);
    std::vector<std::int16_t> decided(met.size());
    workers.Run(parts, [&](int part) {
        const std::size_t begin = met.size() * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
        const std::size_t end = met.size() * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts);
        PaletteChannels seen = corners;
        for (std::size_t i = 0; i < end; ++i) {
            const int key = met[i];
            const BinFirstPixel& pixel = first.bins[static_cast<std::size_t>(key)];
            if (isWinner(key)) {
                const auto entry = static_cast<std::size_t>(bins.WinnerPosition(key));
                seen.Set(entry, pixel.blue, pixel.green, pixel.red);
                if (i >= begin)
                    decided[i] = static_cast<std::int16_t>(entry);
            } else if (i >= begin) {
                decided[i] = static_cast<std::int16_t>(NearestEntry(seen, paletteSize, CornerColour(traits, key)));
            }
        }
    });

    for (std::size_t i = 0; i < met.size(); ++i) {
        const int key = met[i];
        if (isWinner(key)) {
            const BinFirstPixel& pixel = first.bins[static_cast<std::size_t>(key)];
            SetColour(palette[static_cast<std::size_t>(decided[i])], pixel.blue, pixel.green, pixel.red);
        }
        bins.SetDecided(key, decided[i]);
    }
}

// Stores count bytes, byteOf(i) giving byte i, eight at a time: one store
// of a word where the walk would otherwise make eight.
template <class ByteOf>
void StoreBytes(std::uint8_t* out, std::int64_t count, ByteOf byteOf)
{
    static_assert(std::endian::native == std::endian::little, "the word's first byte is its lowest");
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word = 0;
        for (int j = 0; j < 8; ++j)
            word |= std::uint64_t{byteOf(i + j)} << 8 * j;
        std::memcpy(out + i, &word, sizeof word);
    }
    for (; i < count; ++i)
        out[i] = byteOf(i);
}

// Rows stored between two reports to a writer: enough that the reports cost
// nothing beside the rows, few enough that the writer starts early.
constexpr std::int64_t bytesPerReport = std::int64_t{1} << 18;

void StoreIndices(ConversionWorkspace& workspace, const ReductionPathTraits& traits, WorkerThreads& workers, const BinSlots& bins,
                  StoredRows* rows)
{
    const std::int64_t width = workspace.infoHeader.biWidth;
    const std::int64_t height = workspace.infoHeader.biHeight;
    const std::int64_t sourceStride = SourceStride(workspace, traits);
    const std::int64_t outputStride = OutputStride(workspace, traits);
    // Every byte is written below, the row padding included.
    workspace.outputPixels.AssignForOverwrite(static_cast<std::size_t>(outputStride * height));
    const std::uint8_t* source = workspace.sourcePixels.data();
    std::uint8_t* output = workspace.outputPixels.WritableData();
    const std::int64_t usedBytes = traits.packedOutput ? (width + 1) / 2 : width;

    // Every bin that occurs is decided now; bins that do not occur are never looked up.
    std::array<std::uint8_t, 4096> indexOfBin{};
    for (int key = 0; key < traits.binCount; ++key)
        indexOfBin[static_cast<std::size_t>(key)] = bins.IsDecided(key) ? static_cast<std::uint8_t>(bins.DecidedEntry(key)) : 0;
    std::array<std::uint8_t, 256> indexOfSource{};
    if (traits.indexedSource)
        for (std::size_t i = 0; i < 256; ++i) {
            const RGBQUAD& c = workspace.palette256[i];
            indexOfSource[i] = indexOfBin[static_cast<std::size_t>(BinKey(traits.keyBits, c.rgbBlue, c.rgbGreen, c.rgbRed))];
        }

    auto storeBand = [&](const RowBand& band) {
        alignas(64) std::array<std::uint16_t, binKeyRun> keys;
        for (std::int64_t y = band.firstRow; y < band.endRow; ++y) {
            const std::uint8_t* row = source + y * sourceStride;
            std::uint8_t* out = output + y * outputStride;
            std::fill(out + usedBytes, out + outputStride, std::uint8_t{0});
            if (traits.indexedSource) {
                StorePackedRow(out, width, [&](std::int64_t x) { return indexOfSource[row[x]]; });
                continue;
            }
            // Runs start at even columns, so a packed run starts at a whole byte.
            for (std::int64_t x = 0; x < width; x += binKeyRun) {
                const std::int64_t run = std::min(binKeyRun, width - x);
                TrueColourBinKeys(traits.keyBits, row + 3 * x, run, keys.data());
                auto indexOf = [&](std::int64_t i) { return indexOfBin[keys[static_cast<std::size_t>(i)]]; };
                if (!traits.packedOutput) {
                    StoreBytes(out + x, run, indexOf);
                    continue;
                }
                StoreBytes(out + x / 2, run / 2,
                           [&](std::int64_t i) { return static_cast<std::uint8_t>(indexOf(2 * i) * 16 + indexOf(2 * i + 1)); });
                if (run % 2 != 0)
                    out[(x + run) / 2] = static_cast<std::uint8_t>(indexOf(run - 1) * 16);
            }
        }
    };
    // Bands taken in storage order, so that a writer given rows can follow.
    if (rows != nullptr)
        rows->Begin();
    ForEachRowBandInOrder(workers, height, RowBandCount(workers, width, height), std::max<std::int64_t>(1, bytesPerReport / outputStride),
                          storeBand, [&](std::int64_t stored) {
                              if (rows != nullptr)
                                  rows->Publish(static_cast<std::size_t>(stored * outputStride));
                          });
}

}  // namespace

void MapToPalette(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers,
                  HistogramHandover handover, StoredRows* rows)
{
    const ReductionPathTraits traits = TraitsOf(form);
    DecideBins(workspace, traits, workers, handover);
    StoreIndices(workspace, traits, workers, handover.bins, rows);
}

}  // namespace pirokel
