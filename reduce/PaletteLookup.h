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
    // The entries that can be nearest to a colour of a cell of 6 bits a
    // channel, in increasing order; returns their count (one for a cell that
    // lies clearly on one entry's side).
    int CellCandidates(int bin, std::span<std::uint8_t, 256> candidates) const;
    // The candidate nearest to lab, the first on ties.
    int NearestAmong(const Lab& lab, std::span<const std::uint8_t> candidates) const;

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
    static constexpr int slotBits = 16;
    static constexpr std::uint32_t empty = 0xFFFFFFFF;
    std::array<std::uint32_t, std::size_t{1} << slotBits> m_keys;
    std::array<std::uint8_t, std::size_t{1} << slotBits> m_entries{};
};

// The nearest entry to a colour, through the cells of 6 bits a channel: a
// cell's candidates (PaletteLookup::CellCandidates) are found at its first
// use; a cell with one gives every colour in it that entry, in any other the
// colour takes the nearest of them. What the three mappings map a colour
// (with its offset or error added) to. The threads of a pass share one, each
// with its own RecentColours: a cell's candidates are the same whichever
// thread finds them, so a thread that finds a cell another is filling at the
// same moment stores the same list (into a part of the pool of its own).
class CellNearest {
public:
    explicit CellNearest(const PaletteLookup& lookup) : m_lookup(lookup), m_cells(qualityBinCount), m_pool(poolSize)
    {
        for (auto& cell : m_cells)
            cell.store(unknown, std::memory_order_relaxed);
    }
    int Entry(const Colour& colour, RecentColours& recent)
    {
        const int bin = QualityBinOf(colour);
        std::atomic<std::int32_t>& cell = m_cells[static_cast<std::size_t>(bin)];
        std::int32_t value = cell.load(std::memory_order_acquire);
        if (value == unknown) {
            std::array<std::uint8_t, 256> candidates;
            const int count = m_lookup.CellCandidates(bin, candidates);
            if (count == 1) {
                value = single | candidates[0];
            } else {
                // A full pool leaves the cell unknown: its candidates are
                // found again at every use, with the same result. (The pool
                // is only claimed from while it is not full, so the count of
                // bytes claimed stays far from overflowing.)
                const std::uint32_t offset = m_used.load(std::memory_order_relaxed) < poolSize
                                                 ? m_used.fetch_add(static_cast<std::uint32_t>(count), std::memory_order_relaxed)
                                                 : poolSize;
                if (offset + static_cast<std::uint32_t>(count) > poolSize)
                    return recent.Entry(colour, [&] { return m_lookup.NearestAmong(LabOf(colour), std::span(candidates.data(), static_cast<std::size_t>(count))); });
                std::copy_n(candidates.begin(), count, m_pool.begin() + static_cast<std::ptrdiff_t>(offset));
                value = static_cast<std::int32_t>(offset << 9) | count;
            }
            cell.store(value, std::memory_order_release);
        }
        if (value & single)
            return value & 255;
        const std::span<const std::uint8_t> candidates(m_pool.data() + (value >> 9), static_cast<std::size_t>(value & 511));
        return recent.Entry(colour, [&] { return m_lookup.NearestAmong(LabOf(colour), candidates); });
    }

private:
    // A cell holds unknown, single plus its one entry, or its candidates'
    // offset in the pool times 512 plus their count.
    static constexpr std::int32_t unknown = -1;
    static constexpr std::int32_t single = 1 << 30;
    static constexpr std::uint32_t poolSize = 1 << 20;  // offset × 512 stays below single
    const PaletteLookup& m_lookup;
    std::vector<std::atomic<std::int32_t>> m_cells;
    std::vector<std::uint8_t> m_pool;
    std::atomic<std::uint32_t> m_used{0};
};

}  // namespace pirokel
