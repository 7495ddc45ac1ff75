// How the exchange loop's result is found without running every exchange
// (records are numbered by where they stand; "the loop" is the one in
// ExchangeSelection.h).
//
// In step i the records that move are the one at i and every later one whose
// count is larger than all counts before it from i on; each of these moves to
// where the next of them stood, and the last, the largest, to position i.
// Each step so takes the largest count left, and the first record of it.
//
// 1. Records below a threshold T. Seen through the records of count T or
//    more only, step i moves the same way on their subsequence: the ones of
//    them that move are again those larger than every one of them before,
//    each to where the next one of them stood, whatever the smaller records in
//    between do. So the subsequence of the records of T or more runs as the
//    loop over it alone would run it. With T the last winner's count, every
//    winner is in it.
//
// 2. The order among equal counts. Take the subsequence of the records of
//    count c or more, and in it the n records above c, at places h(0) <
//    h(1) < ... < h(n-1). Its first n steps take those n records; in step i a
//    record of exactly c moves only when it stands at i, and then to h(i),
//    which held the i-th record above c: the records above c that are left
//    stand at h(i) and after, so the first of them is the first record larger
//    than c. A record of count c at place s therefore ends, once the n steps
//    are done, at f(s): s when s >= n, else f(h(s)); and the records of count
//    c are then taken in the order of f. A record whose count no other record
//    has needs no such order.
//
// When fewer bins than winners have pixels, T is 0: the subsequence is all
// records, and every record ends where the loop leaves it.
#include "ExchangeSelection.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace pirokel {
namespace {

// The count of the winners-th largest record, 0 when fewer records than
// winners are above 0.
std::int32_t LastWinnersCount(std::span<const HistogramBin> records, std::size_t winners)
{
    std::vector<std::int32_t> counts;
    for (const HistogramBin& record : records)
        if (record.count > 0)
            counts.push_back(record.count);
    if (counts.size() < winners)
        return 0;
    const auto last = counts.begin() + static_cast<std::ptrdiff_t>(winners - 1);
    std::nth_element(counts.begin(), last, counts.end(), std::greater<>());
    return *last;
}

// A record of count c, by its index in the subsequence, and the place f it
// ends at once the records above c are taken.
struct Placed {
    std::uint32_t end;
    std::uint32_t index;
};

// The records of the subsequence of count c or more, in the order they stand,
// as the counts are taken from the largest down: each count's records are
// merged in when it is taken, and the order among them comes out of that
// merge (part 2 above). A count that only one record has needs no order, so
// its record waits and goes in with the next count that several share.
class CountsTaken {
public:
    explicit CountsTaken(std::size_t records)
    {
        m_members.reserve(records);
        m_merged.reserve(records);
        m_abovePlaces.reserve(records);
        m_equal.reserve(records);
    }

    void TakeAlone(std::uint32_t index) { m_waiting.push_back(index); }

    // `equal`: the indices of the records of count c, in order, every record
    // taken before being above c. Gives them in the order the loop takes them.
    std::span<const Placed> TakeEqual(std::span<const std::uint32_t> equal)
    {
        if (!m_waiting.empty()) {
            std::ranges::sort(m_waiting);
            Merge(m_waiting, [](std::uint32_t, std::uint32_t) {});
            m_waiting.clear();
        }
        m_abovePlaces.clear();
        m_equal.clear();
        Merge(equal, [&](std::uint32_t index, std::uint32_t place) { m_equal.push_back({place, index}); },
              [&](std::uint32_t place) { m_abovePlaces.push_back(place); });
        const auto above = static_cast<std::uint32_t>(m_abovePlaces.size());
        for (Placed& record : m_equal)
            while (record.end < above)
                record.end = m_abovePlaces[record.end];
        std::ranges::sort(m_equal, {}, &Placed::end);
        return m_equal;
    }

private:
    // Merges `added` into the members; for each record, its place among
    // them afterwards goes to onAdded(index, place) or onMember(place).
    template <class OnAdded, class OnMember = void (*)(std::uint32_t)>
    void Merge(std::span<const std::uint32_t> added, OnAdded onAdded, OnMember onMember = [](std::uint32_t) {})
    {
        m_merged.clear();
        std::size_t i = 0, j = 0;
        while (i < m_members.size() || j < added.size()) {
            const auto place = static_cast<std::uint32_t>(m_merged.size());
            if (j == added.size() || (i < m_members.size() && m_members[i] < added[j])) {
                onMember(place);
                m_merged.push_back(m_members[i++]);
            } else {
                onAdded(added[j], place);
                m_merged.push_back(added[j++]);
            }
        }
        std::swap(m_members, m_merged);
    }

    std::vector<std::uint32_t> m_members, m_merged, m_waiting, m_abovePlaces;
    std::vector<Placed> m_equal;
};

}  // namespace

void SelectByExchanges(std::span<HistogramBin> records, int winners)
{
    const auto winnerCount = static_cast<std::size_t>(winners);
    const std::int32_t threshold = LastWinnersCount(records, winnerCount);

    // The subsequence of the threshold or more, in the order its records
    // stand (gathered without a branch on the counts).
    std::vector<HistogramBin> kept(records.size());
    std::size_t keptCount = 0;
    for (const HistogramBin& record : records) {
        kept[keptCount] = record;
        keptCount += record.count >= threshold;
    }
    kept.resize(keptCount);

    // The records of the subsequence, largest count first, and in the order
    // they stand among equal counts.
    std::vector<std::pair<std::int32_t, std::uint32_t>> byCount(kept.size());
    for (std::size_t index = 0; index < kept.size(); ++index)
        byCount[index] = {-kept[index].count, static_cast<std::uint32_t>(index)};
    std::ranges::sort(byCount);

    // The counts are taken from the largest down; the records of the
    // threshold come last, at the places they end: the first of them win,
    // the others stay where the loop over the subsequence leaves them.
    std::vector<HistogramBin> result;
    result.reserve(kept.size());
    CountsTaken taken(kept.size());
    std::vector<std::uint32_t> equal;
    for (std::size_t i = 0, next = 0; i < byCount.size(); i = next) {
        next = i + 1;
        while (next < byCount.size() && byCount[next].first == byCount[i].first)
            ++next;
        if (next == i + 1) {
            result.push_back(kept[byCount[i].second]);
            taken.TakeAlone(byCount[i].second);
            continue;
        }
        equal.clear();
        for (std::size_t k = i; k < next; ++k)
            equal.push_back(byCount[k].second);
        for (const Placed& record : taken.TakeEqual(equal))
            result.push_back(kept[record.index]);
    }
    // After them the records below the threshold, which the loop leaves in
    // their order: moved to the back from the last one on, each to a place
    // that has been read.
    for (std::size_t k = records.size(), back = records.size(); k-- > 0;)
        if (records[k].count < threshold)
            records[--back] = records[k];
    std::ranges::copy(result, records.begin());
}

}  // namespace pirokel
