#include "PaletteLookup.h"

#include "SquareRoot.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

namespace pirokel {
namespace {

// The smallest root whose square is at least value.
std::int64_t SquareRootAbove(std::int64_t value)
{
    const std::int64_t root = SquareRoot(value);
    return root * root == value ? root : root + 1;
}

}  // namespace

NearestLab::NearestLab(std::span<const Lab> points) : m_byIndex(points.begin(), points.end())
{
    std::vector<std::int32_t> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t x, std::int32_t y) {
        return points[static_cast<std::size_t>(x)].lightness < points[static_cast<std::size_t>(y)].lightness;
    });
    for (std::int32_t i : order) {
        m_index.push_back(i);
        m_points.push_back(points[static_cast<std::size_t>(i)]);
        m_lightness.push_back(points[static_cast<std::size_t>(i)].lightness);
    }
}

template <bool withSecond>
NearestLab::Found NearestLab::Walk(const Lab& lab, Found found) const
{
    // Outwards from the points of the same lightness; a side ends where its
    // lightness difference alone exceeds the best distance, or the second
    // best (not where it equals it, so that a tie with a lower index is
    // still seen).
    const std::size_t size = m_points.size();
    const auto start = static_cast<std::size_t>(std::lower_bound(m_lightness.begin(), m_lightness.end(), lab.lightness) - m_lightness.begin());
    std::int32_t best = found.distance, second = found.secondDistance;
    std::int32_t bestIndex = found.index;
    auto consider = [&](std::size_t i) {
        const std::int32_t distance = SquaredDistance(m_points[i], lab);
        if (distance < best || (distance == best && m_index[i] < bestIndex)) {
            second = best;
            best = distance;
            bestIndex = m_index[i];
        } else {
            second = std::min(second, distance);
        }
    };
    std::size_t up = start, down = start;
    bool upOpen = up < size, downOpen = down > 0;
    while (upOpen || downOpen) {
        if (upOpen) {
            const std::int32_t dl = m_lightness[up] - lab.lightness;
            if (dl * dl > (withSecond ? second : best))
                upOpen = false;
            else {
                consider(up);
                upOpen = ++up < size;
            }
        }
        if (downOpen) {
            const std::int32_t dl = lab.lightness - m_lightness[down - 1];
            if (dl * dl > (withSecond ? second : best))
                downOpen = false;
            else {
                consider(down - 1);
                downOpen = --down > 0;
            }
        }
    }
    return {bestIndex, best, second};
}

template NearestLab::Found NearestLab::Walk<false>(const Lab&, Found) const;
template NearestLab::Found NearestLab::Walk<true>(const Lab&, Found) const;

PaletteLookup::PaletteLookup(const Palette& palette) : m_size(palette.size)
{
    m_exactKeys.fill(emptySlot);
    for (int e = 0; e < m_size; ++e) {
        const auto entry = static_cast<std::size_t>(e);
        m_colours[entry] = palette.colours[entry];
        m_labs[entry] = LabOf(m_colours[entry]);
        const auto bin = static_cast<std::uint32_t>(QualityBinOf(m_colours[entry]));
        m_binHoldsEntry[bin / 32] |= std::uint32_t{1} << (bin % 32);
        const std::uint32_t key = Pack(m_colours[entry]);
        std::uint32_t slot = Slot(key);
        while (m_exactKeys[slot] != emptySlot && m_exactKeys[slot] != key)
            slot = (slot + 1) & (slotCount - 1);
        // The first entry of a colour keeps its slot.
        if (m_exactKeys[slot] == emptySlot) {
            m_exactKeys[slot] = key;
            m_exactEntries[slot] = static_cast<std::uint8_t>(e);
        }
    }
    m_nearest = NearestLab(std::span<const Lab>(m_labs.data(), static_cast<std::size_t>(m_size)));
}

int PaletteLookup::CellCandidates(int bin, std::span<std::uint8_t, 256> candidates) const
{
    // The cell's colours lie within radius √q of its centre (as far as the
    // farthest of its corners). A colour's nearest entry is at most √d1 + √q
    // from it (d1: the centre's nearest entry, squared), so at most
    // √d1 + 2√q from the centre; in integers, an entry at squared distance d
    // is out exactly when g = d − d1 − 4q > 0 and g² > 16·q·d1.
    const Colour lowest = QualityBinCorner(bin);
    const auto at = [&](int blue, int green, int red) {
        return LabOf({static_cast<std::uint8_t>(lowest.blue | blue), static_cast<std::uint8_t>(lowest.green | green),
                      static_cast<std::uint8_t>(lowest.red | red)});
    };
    const Lab centre = at(2, 2, 2);
    std::int64_t q = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const auto low = [&](int bit) { return corner >> bit & 1 ? 3 : 0; };
        q = std::max<std::int64_t>(q, SquaredDistance(centre, at(low(0), low(1), low(2))));
    }
    const NearestLab::Found found = m_nearest.Search(centre);
    if (const std::int64_t g = std::int64_t{found.secondDistance} - found.distance - 4 * q; g > 0 && g * g > 16 * q * found.distance) {
        candidates[0] = static_cast<std::uint8_t>(found.index);
        return 1;
    }
    // An entry that is in lies within √(d1 + 4q + 4√(q·d1)) of the centre,
    // so within as much lightness: only the entries of that lightness are
    // measured.
    const std::int64_t reach = SquareRoot(found.distance + 4 * q + 4 * SquareRootAbove(q * found.distance));
    // Gathered as bits, so that they come out in increasing order.
    std::array<std::uint64_t, 4> in{};
    m_nearest.ForEachWithin(centre.lightness, static_cast<std::int32_t>(reach), [&](std::int32_t e) {
        const std::int64_t g = std::int64_t{SquaredDistance(m_labs[static_cast<std::size_t>(e)], centre)} - found.distance - 4 * q;
        if (g <= 0 || g * g <= 16 * q * found.distance)
            in[static_cast<std::size_t>(e) / 64] |= std::uint64_t{1} << (e % 64);
    });
    int count = 0;
    for (std::size_t word = 0; word < in.size(); ++word)
        for (std::uint64_t bits = in[word]; bits != 0; bits &= bits - 1)
            candidates[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(64 * word + static_cast<std::size_t>(std::countr_zero(bits)));
    return count;
}

int PaletteLookup::NearestAmong(const Lab& lab, std::span<const std::uint8_t> candidates) const
{
    int best = candidates[0];
    std::int32_t bestDistance = SquaredDistance(m_labs[candidates[0]], lab);
    for (std::size_t i = 1; i < candidates.size(); ++i)
        if (const std::int32_t d = SquaredDistance(m_labs[candidates[i]], lab); d < bestDistance)
            bestDistance = d, best = candidates[i];
    return best;
}

void PaletteLookup::NearestAmong(std::span<const Lab, 64> labs, std::span<const std::uint8_t> candidates,
                                 std::span<std::uint8_t, 64> nearest) const
{
    // Candidate by candidate over the points held channel by channel, so
    // that the compiler measures several points at once.
    constexpr std::size_t count = 64;
    std::array<std::int32_t, count> lightness, a, b, best, index;
    for (std::size_t p = 0; p < count; ++p) {
        lightness[p] = labs[p].lightness;
        a[p] = labs[p].a;
        b[p] = labs[p].b;
    }
    best.fill(std::numeric_limits<std::int32_t>::max());
    index.fill(0);
    for (const std::uint8_t candidate : candidates) {
        const Lab& entry = m_labs[candidate];
        for (std::size_t p = 0; p < count; ++p) {
            const std::int32_t dl = lightness[p] - entry.lightness, da = a[p] - entry.a, db = b[p] - entry.b;
            const std::int32_t d = dl * dl + da * da + db * db;
            const bool nearer = d < best[p];
            best[p] = nearer ? d : best[p];
            index[p] = nearer ? candidate : index[p];
        }
    }
    for (std::size_t p = 0; p < count; ++p)
        nearest[p] = static_cast<std::uint8_t>(index[p]);
}

int PaletteLookup::FindExact(std::uint32_t key) const
{
    for (std::uint32_t slot = Slot(key);; slot = (slot + 1) & (slotCount - 1)) {
        if (m_exactKeys[slot] == key)
            return m_exactEntries[slot];
        if (m_exactKeys[slot] == emptySlot)
            return -1;
    }
}

}  // namespace pirokel
