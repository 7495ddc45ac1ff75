// Finding a palette's entries by colour: the entry that holds a colour
// exactly, and the entry nearest in OKLab (the lowest index on ties), which
// the quality mappings share.
#pragma once

#include "Oklab.h"
#include "QualityPalette.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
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
    int Nearest(const Lab& lab) const { return Walk<false>(lab, unfound).index; }
    // The same, found sooner when point hint is near lab: the search starts
    // from its distance.
    int Nearest(const Lab& lab, int hint) const
    {
        return Walk<false>(lab, {hint, SquaredDistance(lab, m_byIndex[static_cast<std::size_t>(hint)]), unfound.secondDistance}).index;
    }
    // The nearest point's index and squared distance, and the squared
    // distance of the nearest other point (the largest int32 when there is
    // none).
    struct Found {
        int index;
        std::int32_t distance, secondDistance;
    };
    Found Search(const Lab& lab) const { return Walk<true>(lab, unfound); }
    // Calls visit(index) for every point whose lightness differs from
    // lightness by at most reach, in the order of their lightness.
    template <class Visit>
    void ForEachWithin(std::int32_t lightness, std::int32_t reach, Visit&& visit) const
    {
        const auto first = std::lower_bound(m_lightness.begin(), m_lightness.end(), lightness - reach);
        for (auto i = static_cast<std::size_t>(first - m_lightness.begin()); i < m_lightness.size() && m_lightness[i] <= lightness + reach; ++i)
            visit(m_index[i]);
    }

private:
    // Walks from start: a point nearer than it, or as near with a lower
    // index, is found instead. Without the second point, the search ends
    // sooner and its second distance is only an upper bound.
    template <bool withSecond>
    Found Walk(const Lab& lab, Found start) const;
    static constexpr Found unfound{0, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};

    std::vector<std::int32_t> m_lightness;
    std::vector<Lab> m_points;
    std::vector<std::int32_t> m_index;
    std::vector<Lab> m_byIndex;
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
        return FindExact(Pack(colour));
    }
    int NearestEntry(const Lab& lab) const { return m_nearest.Nearest(lab); }
    // The entries that can be nearest to a colour of a cell of 6 bits a
    // channel, in increasing order; returns their count (one for a cell that
    // lies clearly on one entry's side).
    int CellCandidates(int bin, std::span<std::uint8_t, 256> candidates) const;
    // The candidate nearest to lab, the first on ties.
    int NearestAmong(const Lab& lab, std::span<const std::uint8_t> candidates) const;
    // The same for each of a cell's 64 points, all at once.
    void NearestAmong(std::span<const Lab, 64> labs, std::span<const std::uint8_t> candidates, std::span<std::uint8_t, 64> nearest) const;

private:
    static constexpr std::uint32_t slotCount = 1024;
    static constexpr std::uint32_t emptySlot = 0xFFFFFFFF;
    static std::uint32_t Slot(std::uint32_t packed) { return (packed * 2654435761u) >> 22; }
    // A colour's bytes, blue lowest: passed by value, so that a caller's
    // colour can stay in registers.
    static std::uint32_t Pack(const Colour& c) { return std::uint32_t{c.blue} | std::uint32_t{c.green} << 8 | std::uint32_t{c.red} << 16; }
    int FindExact(std::uint32_t key) const;

    int m_size = 0;
    std::array<Colour, 256> m_colours{};
    std::array<Lab, 256> m_labs{};
    NearestLab m_nearest;
    std::array<std::uint32_t, slotCount> m_exactKeys{};
    std::array<std::uint8_t, slotCount> m_exactEntries{};
    std::array<std::uint32_t, qualityBinCount / 32> m_binHoldsEntry{};
};

}  // namespace pirokel
