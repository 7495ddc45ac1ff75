// The exact pass: the picture's distinct colours in the order a walk over the
// stored rows first meets them. Entry 0 is never written but takes part with
// whatever colour an earlier file left there (black after start), so a picture
// holding that colour fits one colour more.
//
// The walk is split into row bands. Each band collects its own colours in the
// order it meets them and stores band-local indices; the bands are then merged
// in storage order, which gives exactly the single walk's palette, and the
// stored indices are translated. A band that meets more new colours than the
// palette takes proves the whole picture overflows.
#include "Passes.h"

#include "ReductionPathTraits.h"
#include "RowBands.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace pirokel {
namespace {

constexpr std::uint32_t PackColour(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    return std::uint32_t{blue} | std::uint32_t{green} << 8 | std::uint32_t{red} << 16;
}

// An open-addressing table from a colour to its band-local index, sized for
// the at most 256 colours a band keeps.
class ColourIndex {
public:
    ColourIndex() { m_keys.fill(empty); }
    // The index of colour, or -1.
    int Find(std::uint32_t colour) const
    {
        for (std::uint32_t slot = Hash(colour);; slot = (slot + 1) & (slotCount - 1)) {
            if (m_keys[slot] == colour)
                return m_values[slot];
            if (m_keys[slot] == empty)
                return -1;
        }
    }
    void Insert(std::uint32_t colour, int index)
    {
        std::uint32_t slot = Hash(colour);
        while (m_keys[slot] != empty)
            slot = (slot + 1) & (slotCount - 1);
        m_keys[slot] = colour;
        m_values[slot] = static_cast<std::uint8_t>(index);
    }

private:
    static constexpr std::uint32_t slotCount = 1024;
    static constexpr std::uint32_t empty = 0xFFFFFFFF;  // no 24-bit colour has this value
    static std::uint32_t Hash(std::uint32_t colour) { return (colour * 2654435761u) >> 22; }
    std::array<std::uint32_t, slotCount> m_keys;
    std::array<std::uint8_t, slotCount> m_values{};
};

// Colours a band met, in order; local index 0 stands for entry 0's colour and
// local index j > 0 for colours[j - 1].
struct BandColours {
    std::vector<std::uint32_t> colours;
    bool overflowed = false;
};

void CollectTrueColour(ConversionWorkspace& workspace, WorkerThreads& workers)
{
    const ReductionPathTraits traits = TraitsOf(ReductionForm::TrueColourTo256);
    const std::int64_t width = workspace.infoHeader.biWidth;
    const std::int64_t height = workspace.infoHeader.biHeight;
    const std::int64_t sourceStride = SourceStride(workspace, traits);
    const std::int64_t outputStride = OutputStride(workspace, traits);
    // Every byte of a row, its padding included, is written with the row; on
    // overflow the rows left unwritten are never used.
    workspace.outputPixels.AssignForOverwrite(static_cast<std::size_t>(outputStride * height));

    const RGBQUAD& entry0 = workspace.palette256[0];
    const std::uint32_t entry0Colour = PackColour(entry0.rgbBlue, entry0.rgbGreen, entry0.rgbRed);
    const std::uint8_t* source = workspace.sourcePixels.data();
    std::uint8_t* output = workspace.outputPixels.WritableData();

    const int bandCount = RowBandCount(workers, width, height);
    std::vector<BandColours> bands(static_cast<std::size_t>(bandCount));
    std::atomic<bool> overflowed{false};

    ForEachRowBand(workers, height, bandCount, [&](const RowBand& band) {
        BandColours& found = bands[static_cast<std::size_t>(band.index)];
        ColourIndex index;
        index.Insert(entry0Colour, 0);
        std::uint32_t previousColour = entry0Colour;
        std::uint8_t previousIndex = 0;
        for (std::int64_t y = band.firstRow; y < band.endRow; ++y) {
            if (overflowed.load(std::memory_order_relaxed))
                return;
            const std::uint8_t* row = source + y * sourceStride;
            std::uint8_t* out = output + y * outputStride;
            std::fill(out + width, out + outputStride, std::uint8_t{0});
            for (std::int64_t x = 0; x < width; ++x) {
                const std::uint32_t colour = PackColour(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
                if (colour != previousColour) {
                    int local = index.Find(colour);
                    if (local < 0) {
                        if (found.colours.size() == 255) {
                            found.overflowed = true;
                            overflowed.store(true, std::memory_order_relaxed);
                            return;
                        }
                        found.colours.push_back(colour);
                        local = static_cast<int>(found.colours.size());
                        index.Insert(colour, local);
                    }
                    previousColour = colour;
                    previousIndex = static_cast<std::uint8_t>(local);
                }
                out[x] = previousIndex;
            }
        }
    });

    // Merge in storage order: a colour's global entry is decided by the first
    // band that met it, and within a band by the order it met them.
    std::vector<std::array<std::uint8_t, 256>> translation(static_cast<std::size_t>(bandCount));
    ColourIndex global;
    global.Insert(entry0Colour, 0);
    int n = 0;
    for (int b = 0; b < bandCount && !overflowed; ++b) {
        auto& table = translation[static_cast<std::size_t>(b)];
        table[0] = 0;
        const auto& colours = bands[static_cast<std::size_t>(b)].colours;
        for (std::size_t j = 0; j < colours.size(); ++j) {
            int entry = global.Find(colours[j]);
            if (entry < 0) {
                if (n == 255) {
                    overflowed = true;
                    break;
                }
                ++n;
                const std::uint32_t c = colours[j];
                SetColour(workspace.palette256[static_cast<std::size_t>(n)], static_cast<std::uint8_t>(c),
                          static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16));
                global.Insert(c, n);
                entry = n;
            }
            table[j + 1] = static_cast<std::uint8_t>(entry);
        }
    }
    if (overflowed) {
        workspace.colourCount = 256;
        return;
    }

    ForEachRowBand(workers, height, bandCount, [&](const RowBand& band) {
        const auto& table = translation[static_cast<std::size_t>(band.index)];
        bool identity = true;
        for (std::size_t j = 0; j <= bands[static_cast<std::size_t>(band.index)].colours.size(); ++j)
            identity = identity && table[j] == j;
        if (identity)
            return;
        for (std::int64_t y = band.firstRow; y < band.endRow; ++y) {
            std::uint8_t* out = output + y * outputStride;
            for (std::int64_t x = 0; x < width; ++x)
                out[x] = table[out[x]];
        }
    });
    workspace.colourCount = static_cast<std::int16_t>(n);
}

// Indexed source: only which source indices occur, and in what order, decides
// the palette, so the bands record the order of first occurrence of the 256
// source indices; the colours are then collected from that order.
void CollectIndexed(ConversionWorkspace& workspace, WorkerThreads& workers)
{
    const ReductionPathTraits traits = TraitsOf(ReductionForm::IndexedTo16);
    const std::int64_t width = workspace.infoHeader.biWidth;
    const std::int64_t height = workspace.infoHeader.biHeight;
    const std::int64_t sourceStride = SourceStride(workspace, traits);
    const std::int64_t outputStride = OutputStride(workspace, traits);
    const std::uint8_t* source = workspace.sourcePixels.data();

    const int bandCount = RowBandCount(workers, width, height);
    std::vector<std::vector<std::uint8_t>> firstMet(static_cast<std::size_t>(bandCount));
    ForEachRowBand(workers, height, bandCount, [&](const RowBand& band) {
        std::array<bool, 256> seen{};
        auto& order = firstMet[static_cast<std::size_t>(band.index)];
        for (std::int64_t y = band.firstRow; y < band.endRow && order.size() < 256; ++y) {
            const std::uint8_t* row = source + y * sourceStride;
            for (std::int64_t x = 0; x < width; ++x) {
                if (!seen[row[x]]) {
                    seen[row[x]] = true;
                    order.push_back(row[x]);
                }
            }
        }
    });

    std::array<bool, 256> seen{};
    std::array<std::uint8_t, 256> indexOf{};
    int n = 0;
    for (const auto& order : firstMet) {
        for (std::uint8_t sourceIndex : order) {
            if (seen[sourceIndex])
                continue;
            seen[sourceIndex] = true;
            const RGBQUAD& colour = workspace.palette256[sourceIndex];
            int entry = -1;
            for (int e = 0; e <= n && entry < 0; ++e)
                if (SameColour(workspace.palette16[static_cast<std::size_t>(e)], colour))
                    entry = e;
            if (entry < 0) {
                if (n == 15) {
                    workspace.colourCount = 16;
                    return;
                }
                ++n;
                SetColour(workspace.palette16[static_cast<std::size_t>(n)], colour.rgbBlue, colour.rgbGreen,
                          colour.rgbRed);
                entry = n;
            }
            indexOf[sourceIndex] = static_cast<std::uint8_t>(entry);
        }
    }

    // Every byte of a row, its padding included, is written here.
    workspace.outputPixels.AssignForOverwrite(static_cast<std::size_t>(outputStride * height));
    std::uint8_t* output = workspace.outputPixels.WritableData();
    const std::int64_t usedBytes = (width + 1) / 2;
    ForEachRowBand(workers, height, bandCount, [&](const RowBand& band) {
        for (std::int64_t y = band.firstRow; y < band.endRow; ++y) {
            const std::uint8_t* row = source + y * sourceStride;
            std::uint8_t* out = output + y * outputStride;
            std::fill(out + usedBytes, out + outputStride, std::uint8_t{0});
            StorePackedRow(out, width, [&](std::int64_t x) { return indexOf[row[x]]; });
        }
    });
    workspace.colourCount = static_cast<std::int16_t>(n);
}

}  // namespace

void CollectExactPalette(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers)
{
    if (form == ReductionForm::IndexedTo16)
        CollectIndexed(workspace, workers);
    else
        CollectTrueColour(workspace, workers);
}

}  // namespace pirokel
