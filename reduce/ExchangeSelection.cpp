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

// A record of the subsequence, by where it stands in it, and the place f it
// ends at once the records above its count are taken.
struct Placed {
    std::size_t end;
    std::size_t index;  // in the subsequence
};

// Puts the records of count c of the subsequence `records` (all of count T
// or more) into `equal`, in the order of the places they end at (part 2
// above). The scan writes every record's place to both lists and keeps it
// in one, so that it takes no branch on the counts.
void EqualCountsInOrder(std::span<const HistogramBin> records, std::int32_t c, std::vector<std::size_t>& above,
                        std::vector<Placed>& equal)
{
    above.resize(records.size() + 1);
    equal.resize(records.size() + 1);
    std::size_t aboveCount = 0, equalCount = 0, place = 0;
    for (std::size_t index = 0; index < records.size(); ++index) {
        const bool isAbove = records[index].count > c;
        const bool isEqual = records[index].count == c;
        above[aboveCount] = place;
        equal[equalCount] = {place, index};
        aboveCount += isAbove;
        equalCount += isEqual;
        place += isAbove || isEqual;
    }
    equal.resize(equalCount);
    for (Placed& record : equal)
        while (record.end < aboveCount)
            record.end = above[record.end];
    std::ranges::sort(equal, {}, &Placed::end);
}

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

    // The records above the threshold, largest count first; a count that
    // several of them share is taken in the order of their ends.
    std::vector<std::pair<std::int32_t, std::size_t>> above;
    for (std::size_t index = 0; index < kept.size(); ++index)
        if (kept[index].count > threshold)
            above.emplace_back(kept[index].count, index);
    std::ranges::sort(above, std::greater<>(), &std::pair<std::int32_t, std::size_t>::first);
    std::vector<HistogramBin> result;
    result.reserve(kept.size());
    std::vector<std::size_t> places;
    std::vector<Placed> equal;
    for (std::size_t i = 0, next = 0; i < above.size(); i = next) {
        next = i + 1;
        while (next < above.size() && above[next].first == above[i].first)
            ++next;
        if (next == i + 1) {
            result.push_back(kept[above[i].second]);
            continue;
        }
        EqualCountsInOrder(kept, above[i].first, places, equal);
        for (const Placed& record : equal)
            result.push_back(kept[record.index]);
    }
    // Then the records of the threshold, at the places they end: the first of
    // them win, the others stay where the loop over the subsequence leaves
    // them. After them the records below it, which the loop leaves in their
    // order: moved to the back from the last one on, each to a place that
    // has been read.
    EqualCountsInOrder(kept, threshold, places, equal);
    for (const Placed& record : equal)
        result.push_back(kept[record.index]);
    for (std::size_t k = records.size(), back = records.size(); k-- > 0;)
        if (records[k].count < threshold)
            records[--back] = records[k];
    std::ranges::copy(result, records.begin());
}

}  // namespace pirokel
