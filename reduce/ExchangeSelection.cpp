// Why the exchange loop can be run over a few records and still give its own
// winners (records are numbered by where they stand; "the loop" is the one in
// ExchangeSelection.h):
//
// In step i the records that move are the one at i and every later one whose
// count is larger than all counts before it from i on; each of these moves to
// where the next of them stood, and the last, the largest, to position i.
//
// 1. Leaving out the records below a threshold T. Seen through the records of
//    count T or more only, step i moves the same way on their subsequence: the
//    ones of them that move are again those larger than every one of them
//    before, each to where the next one of them stood, whatever the smaller
//    records in between do. Every winner has at least the count of the last
//    winner, so with T that count, the loop over the subsequence of records of
//    T or more, in their order, picks the same winners in the same order.
//
// 2. Visiting only the records above T. In the loop over that subsequence,
//    position i always holds a count of T or more, so a record of exactly T is
//    never larger and neither moves nor changes anything when it is compared;
//    the step only needs the positions that hold a count above T, which are
//    fewer than the winners. A step moves only records above T among them, and
//    the record from position i, which may be one of exactly T, to the first
//    position that moves.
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

}  // namespace

void SelectByExchanges(std::span<HistogramBin> records, int winners)
{
    const auto winnerCount = static_cast<std::size_t>(winners);
    const std::int32_t threshold = LastWinnersCount(records, winnerCount);

    // The records of the threshold or more to the front, in their order; the
    // others after them, in theirs.
    std::vector<HistogramBin> below;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (records[k].count >= threshold)
            records[kept++] = records[k];
        else
            below.push_back(records[k]);
    }
    std::ranges::copy(below, records.begin() + static_cast<std::ptrdiff_t>(kept));

    // Where the counts above the threshold stand, in increasing order.
    std::vector<std::size_t> above;
    for (std::size_t k = 0; k < kept; ++k)
        if (records[k].count > threshold)
            above.push_back(k);

    for (std::size_t i = 0; i < winnerCount; ++i) {
        HistogramBin top = records[i];  // held here, so that the scan reads no stored copy of it
        std::size_t stillAbove = 0;
        for (const std::size_t k : above) {
            if (k <= i)
                continue;
            if (top.count < records[k].count)
                std::swap(top, records[k]);
            if (records[k].count > threshold)
                above[stillAbove++] = k;
        }
        records[i] = top;
        above.resize(stillAbove);
    }
}

}  // namespace pirokel
