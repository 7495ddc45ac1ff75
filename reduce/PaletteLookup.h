// Finding a palette's entries by colour: the entry that holds a colour
// exactly, and the entry nearest in OKLab (the lowest index on ties), which
// the three quality mappings share.
#pragma once

#include "Oklab.h"
#include "QualityPalette.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace pirokel {

// The nearest of a set of points of OKLab, the lowest index on ties. The
// points are kept by lightness, so that a search can stop once lightness
// alone is farther than the best point found.
class NearestLab {
public:
    NearestLab() = default;
    explicit NearestLab(std::span<const Lab> points);
    int Nearest(const Lab& lab) const;

private:
    std::vector<std::int32_t> m_lightness;
    std::vector<Lab> m_points;
    std::vector<std::int32_t> m_index;
};

class PaletteLookup {
public:
    explicit PaletteLookup(const Palette& palette);

    int Size() const { return m_size; }
    const Colour& ColourOf(int entry) const { return m_colours[static_cast<std::size_t>(entry)]; }
    const Lab& LabOfEntry(int entry) const { return m_labs[static_cast<std::size_t>(entry)]; }
    // The lowest entry holding exactly this colour, or -1. Most colours are
    // told apart by their bin alone, which holds no entry.
    int ExactEntry(const Colour& colour) const
    {
        const auto bin = static_cast<std::uint32_t>(QualityBinOf(colour));
        if ((m_binHoldsEntry[bin / 32] >> (bin % 32) & 1) == 0)
            return -1;
        return FindExact(colour);
    }
    int NearestEntry(const Lab& lab) const { return m_nearest.Nearest(lab); }

private:
    static constexpr std::uint32_t slotCount = 1024;
    static constexpr std::uint32_t emptySlot = 0xFFFFFFFF;
    static std::uint32_t Slot(std::uint32_t packed) { return (packed * 2654435761u) >> 22; }
    int FindExact(const Colour& colour) const;

    int m_size = 0;
    std::array<Colour, 256> m_colours{};
    std::array<Lab, 256> m_labs{};
    NearestLab m_nearest;
    std::array<std::uint32_t, slotCount> m_exactKeys{};
    std::array<std::uint8_t, slotCount> m_exactEntries{};
    std::array<std::uint32_t, qualityBinCount / 32> m_binHoldsEntry{};
};

// Nearest entries of the cells of 6 bits a channel, each found at its first
// use for the colour at the cell's centre; what a dithering maps a pixel's
// colour with its added offset or error to. The threads of a pass share one:
// a cell's entry is the same whichever thread finds it, so a thread that
// finds a cell another is filling at the same moment stores the same value.
class CellNearest {
public:
    explicit CellNearest(const PaletteLookup& lookup) : m_lookup(lookup), m_entries(qualityBinCount)
    {
        for (auto& entry : m_entries)
            entry.store(-1, std::memory_order_relaxed);
    }
    int Entry(const Colour& colour)
    {
        std::atomic<std::int16_t>& cell = m_entries[static_cast<std::size_t>(QualityBinOf(colour))];
        std::int16_t entry = cell.load(std::memory_order_relaxed);
        if (entry < 0) {
            const auto centre = [](std::uint8_t channel) { return static_cast<std::uint8_t>((channel & 0xFC) | 2); };
            entry = static_cast<std::int16_t>(m_lookup.NearestEntry(LabOf({centre(colour.blue), centre(colour.green), centre(colour.red)})));
            cell.store(entry, std::memory_order_relaxed);
        }
        return entry;
    }

private:
    const PaletteLookup& m_lookup;
    std::vector<std::atomic<std::int16_t>> m_entries;
};

}  // namespace pirokel
