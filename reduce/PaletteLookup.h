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
    int Nearest(const Lab& lab) const { return Walk<false>(lab).index; }
    // The nearest point's index and squared distance, and the squared
    // distance of the nearest other point (the largest int32 when there is
    // none).
    struct Found {
        int index;
        std::int32_t distance, secondDistance;
    };
    Found Search(const Lab& lab) const { return Walk<true>(lab); }

private:
    // Without the second point, the search ends sooner and its second
    // distance is only an upper bound.
    template <bool withSecond>
    Found Walk(const Lab& lab) const;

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
    // The entry nearest to every colour of a cell of 6 bits a channel, or -1
    // when the cell is too near the boundary between two entries to tell.
    int ClearCellEntry(int bin) const;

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

// The entries last found for colours searched on their own, one thread's:
// neighbouring pixels often share a colour.
class RecentColours {
public:
    RecentColours() { m_keys.fill(empty); }
    template <class Find>
    int Entry(const Colour& colour, Find&& find)
    {
        const std::uint32_t key = std::uint32_t{colour.blue} | std::uint32_t{colour.green} << 8 | std::uint32_t{colour.red} << 16;
        const std::uint32_t slot = (key * 2654435761u) >> (32 - slotBits);
        if (m_keys[slot] != key) {
            m_keys[slot] = key;
            m_entries[slot] = static_cast<std::uint8_t>(find());
        }
        return m_entries[slot];
    }

private:
    static constexpr int slotBits = 14;
    static constexpr std::uint32_t empty = 0xFFFFFFFF;
    std::array<std::uint32_t, std::size_t{1} << slotBits> m_keys;
    std::array<std::uint8_t, std::size_t{1} << slotBits> m_entries{};
};

// The nearest entry to a colour, through the cells of 6 bits a channel: a
// cell that lies clearly on one entry's side gives every colour in it that
// entry, found at the cell's first use; a colour in any other cell is
// searched for on its own. What the three mappings map a colour (with its
// offset or error added) to. The threads of a pass share one, each with its
// own RecentColours: a cell's answer is the same whichever thread finds it,
// so a thread that finds a cell another is filling at the same moment stores
// the same value.
class CellNearest {
public:
    explicit CellNearest(const PaletteLookup& lookup) : m_lookup(lookup), m_entries(qualityBinCount)
    {
        for (auto& entry : m_entries)
            entry.store(unknown, std::memory_order_relaxed);
    }
    int Entry(const Colour& colour, RecentColours& recent)
    {
        const int bin = QualityBinOf(colour);
        std::atomic<std::int16_t>& cell = m_entries[static_cast<std::size_t>(bin)];
        std::int16_t entry = cell.load(std::memory_order_relaxed);
        if (entry == unknown) {
            entry = static_cast<std::int16_t>(m_lookup.ClearCellEntry(bin));
            cell.store(entry, std::memory_order_relaxed);
        }
        if (entry >= 0)
            return entry;
        return recent.Entry(colour, [&] { return m_lookup.NearestEntry(LabOf(colour)); });
    }

private:
    static constexpr std::int16_t unknown = -2;
    const PaletteLookup& m_lookup;
    std::vector<std::atomic<std::int16_t>> m_entries;
};

}  // namespace pirokel
