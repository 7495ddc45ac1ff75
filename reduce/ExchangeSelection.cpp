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
#include <bit>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace pirokel {
namespace {

// A record of count c, by its index in the subsequence, and the place f it
// ends at once the records above c are taken.
struct Placed {
    std::uint32_t end;
    std::uint32_t index;
};

// The records of the subsequence taken so far, as the counts are taken from
// the largest down, one bit each by index, so that taking one costs nothing.
// When a count c's records e(0) < e(1) < ... are taken, every record taken
// before is above c, and the places of point 2 above follow from r(j), the
// number of them before e(j): e(j) stands at r(j) + j, and the record above c
// at place s, for r(t) <= s < r(t+1), has t + 1 records of c before it, so
// that h(s) = s + t + 1 all through that stretch (r(m) being n, the number of
// records above c). f is so found a stretch at a time, not a place at a time.
class TakenRecords {
public:
    explicit TakenRecords(std::size_t records) : m_words((records + 63) / 64) {}

    void Take(std::uint32_t index)
    {
        m_words[index / 64] |= std::uint64_t{1} << (index % 64);
        ++m_taken;
    }

    // `equal`: the indices of the records of count c, in order. Gives them in
    // the order the loop takes them, and takes them.
    std::span<const Placed> TakeEqual(std::span<const std::uint32_t> equal)
    {
        const std::size_t m = equal.size();
        m_before.resize(m + 1);
        std::uint32_t wholeWords = 0;  // records taken in the words before word w
        std::size_t w = 0;
        for (std::size_t j = 0; j < m; ++j) {
            for (; w < equal[j] / 64; ++w)
                wholeWords += static_cast<std::uint32_t>(std::popcount(m_words[w]));
            const std::uint64_t lower = (std::uint64_t{1} << (equal[j] % 64)) - 1;
            m_before[j] = wholeWords + static_cast<std::uint32_t>(std::popcount(m_words[w] & lower));
        }
        const std::uint32_t above = m_taken;
        m_before[m] = above;

        m_equal.resize(m);
        for (std::size_t j = 0; j < m; ++j) {
            std::uint32_t place = m_before[j] + static_cast<std::uint32_t>(j);
            std::size_t t = j;
            while (place < above) {
                // The stretch of place: r(t) <= place < r(t+1).
                t = static_cast<std::size_t>(std::upper_bound(m_before.begin() + static_cast<std::ptrdiff_t>(t),
                                                              m_before.end(), place) - m_before.begin()) - 1;
                const auto step = static_cast<std::uint32_t>(t + 1);
                place += (m_before[t + 1] - place + step - 1) / step * step;
            }
            m_equal[j] = {place, equal[j]};
        }
        std::ranges::sort(m_equal, {}, &Placed::end);
        for (const std::uint32_t index : equal)
            Take(index);
        return m_equal;
    }

private:
    std::vector<std::uint64_t> m_words;
    std::uint32_t m_taken = 0;
    std::vector<std::uint32_t> m_before;
    std::vector<Placed> m_equal;
};

}  // namespace

void SelectByExchanges(std::span<HistogramBin> records, int winners)
{
    const auto winnerCount = static_cast<std::size_t>(winners);

    // The records above 0, in the order they stand (gathered without a
    // branch on the counts); then the threshold, the count of the winners-th
    // largest of them, and of them the subsequence of the threshold or more.
    // With fewer of them than winners the threshold is 0, and the subsequence
    // is every record.
    std::vector<HistogramBin> kept(records.size());
    std::size_t keptCount = 0;
    for (const HistogramBin& record : records) {
        kept[keptCount] = record;
        keptCount += record.count > 0;
    }
    std::int32_t threshold = 0;
    if (keptCount < winnerCount) {
        std::ranges::copy(records, kept.begin());
    } else {
        std::vector<std::int32_t> counts(keptCount);
        for (std::size_t i = 0; i < keptCount; ++i)
            counts[i] = kept[i].count;
        const auto last = counts.begin() + static_cast<std::ptrdiff_t>(winnerCount - 1);
        std::nth_element(counts.begin(), last, counts.end(), std::greater<>());
        threshold = *last;
        const std::size_t nonEmpty = std::exchange(keptCount, 0);
        for (std::size_t i = 0; i < nonEmpty; ++i) {
            const HistogramBin record = kept[i];
            kept[keptCount] = record;
            keptCount += record.count >= threshold;
        }
        kept.resize(keptCount);
    }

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
    TakenRecords taken(kept.size());
    std::vector<std::uint32_t> equal;
    for (std::size_t i = 0, next = 0; i < byCount.size(); i = next) {
        next = i + 1;
        while (next < byCount.size() && byCount[next].first == byCount[i].first)
            ++next;
        if (next == i + 1) {
            result.push_back(kept[byCount[i].second]);
            taken.Take(byCount[i].second);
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
    // that has been read. Every record is written to the next free place and
    // only those below the threshold keep it, so that no branch follows the
    // counts.
    for (std::size_t k = records.size(), back = records.size(); k-- > 0;) {
        const HistogramBin record = records[k];
        records[back - 1] = record;
        back -= record.count < threshold;
    }
    std::ranges::copy(result, records.begin());
}

}  // namespace pirokel
