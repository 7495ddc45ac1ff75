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
// the largest down, one bit each by index, so that taking one costs nothing
// and the records taken are met in the order they stand. When a count's
// records are taken, every record taken before is above it, and the places
// of part 2 above come from one walk over those bits beside the records of
// the count: a record's place among those of count c or more is the number of
// records above c before it plus the number of records of c before it.
class TakenRecords {
public:
    explicit TakenRecords(std::size_t records) : m_words((records + 63) / 64)
    {
        m_abovePlaces.reserve(records);
        m_equal.reserve(records);
    }

    void Take(std::uint32_t index) { m_words[index / 64] |= std::uint64_t{1} << (index % 64); }

    // `equal`: the indices of the records of count c, in order. Gives them in
    // the order the loop takes them, and takes them.
    std::span<const Placed> TakeEqual(std::span<const std::uint32_t> equal)
    {
        m_abovePlaces.resize(m_abovePlaces.capacity());
        m_equal.resize(equal.size());
        std::uint32_t* abovePlaces = m_abovePlaces.data();
        Placed* placed = m_equal.data();
        const std::uint32_t* next = equal.data();
        const std::uint32_t* const last = next + equal.size();
        std::uint32_t above = 0, before = 0;  // records above c and of c met so far
        for (std::size_t w = 0; w < m_words.size(); ++w) {
            for (std::uint64_t word = m_words[w]; word != 0; word &= word - 1) {
                const auto index = static_cast<std::uint32_t>(w * 64) + static_cast<std::uint32_t>(std::countr_zero(word));
                for (; next != last && *next < index; ++next, ++before)
                    placed[before] = {above + before, *next};
                abovePlaces[above] = above + before;
                ++above;
            }
        }
        for (; next != last; ++next, ++before)
            placed[before] = {above + before, *next};
        // f(s) = f(h(s)) while s < n, h(s) being the place of the s-th
        // record above c.
        for (Placed& record : m_equal)
            while (record.end < above)
                record.end = abovePlaces[record.end];
        std::ranges::sort(m_equal, {}, &Placed::end);
        for (const std::uint32_t index : equal)
            Take(index);
        return m_equal;
    }

private:
    std::vector<std::uint64_t> m_words;
    std::vector<std::uint32_t> m_abovePlaces;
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
    // that has been read.
    for (std::size_t k = records.size(), back = records.size(); k-- > 0;)
        if (records[k].count < threshold)
            records[--back] = records[k];
    std::ranges::copy(result, records.begin());
}

}  // namespace pirokel
