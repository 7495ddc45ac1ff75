// The exchange selection against the literal loop over every record, on
// histograms made to catch a shortcut that is not the loop: random ones, and
// ones with many equal counts, empty bins between full ones, fewer non-empty
// bins than winners, long runs of exchanges, ties at the last winner's
// count, and counts of one bin between counts that several share.
#include "ReferenceModel.h"

#include "reduce/ExchangeSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace pirokel::test {
namespace {

using Counts = std::function<std::int32_t(std::mt19937& random, int bin, int bins)>;

// One shape of histogram. The count function is asked once for each bin, in rising order, and may
// use the generator, the bin's index and the number of bins.
struct Row {
    std::string name;
    Counts count;
};

// Gives 0 to bound - 1. The bound must be positive, as it is the divisor.
int Below(std::mt19937& random, int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); }

// The large counts reach at most 2^30 - 1 + 2^30 = 2^31 - 1, the highest value a 32-bit count can
// hold. Some rows bite harder in one form: about 40 non-empty bins are too few for 256 winners but
// enough for 16.
const Row rows[] = {
    {"RandomCounts", [](std::mt19937& r, int, int) { return Below(r, 1000); }},
    {"RandomLargeCounts", [](std::mt19937& r, int, int) { return Below(r, 1 << 30) + (1 << 30); }},
    {"EveryCountEqual", [](std::mt19937&, int, int) { return 7; }},
    {"EveryBinEmpty", [](std::mt19937&, int, int) { return 0; }},
    {"FewDistinctCounts", [](std::mt19937& r, int, int) { return Below(r, 3); }},
    {"EmptyBinsBetweenFullOnes", [](std::mt19937& r, int, int) { return Below(r, 10) == 0 ? 1 + Below(r, 4) : 0; }},
    {"FewerNonEmptyBinsThanWinners", [](std::mt19937& r, int, int bins) { return Below(r, bins) < 40 ? 1 + Below(r, 3) : 0; }},
    {"OneBinWithPixels", [](std::mt19937&, int bin, int bins) { return bin == bins / 3 ? 5 : 0; }},
    {"RisingCounts", [](std::mt19937&, int bin, int) { return bin; }},
    {"FallingCounts", [](std::mt19937&, int bin, int bins) { return bins - bin; }},
    {"RisingInSteps", [](std::mt19937&, int bin, int) { return bin / 64; }},
    {"SawTooth", [](std::mt19937&, int bin, int) { return bin % 37; }},
    {"ManyTiesAtTheLastWinnersCount", [](std::mt19937& r, int, int) { return Below(r, 20) == 0 ? 100 + Below(r, 5) : 5 * Below(r, 2); }},
    {"TiesAboveAndAtTheThreshold", [](std::mt19937& r, int, int) { return Below(r, 4) == 0 ? 50 : 10 + Below(r, 2); }},
    {"RisingWithEmptyGaps", [](std::mt19937&, int bin, int) { return bin % 3 == 0 ? bin / 3 : 0; }},
    {"CountsOfOneBinBetweenSharedOnes", [](std::mt19937& r, int bin, int) { return bin % 29 == 0 ? 1000 + bin : Below(r, 60); }},
    {"FewLargeSharedCountsAmongMany", [](std::mt19937& r, int, int) { return Below(r, 50) == 0 ? 500 + 100 * Below(r, 3) : Below(r, 30); }},
};

// Each record starts with its own index as key, so the key still tells which bin it was after
// exchanges have moved it. The highest index used here, 4095, fits the 16-bit key.
std::vector<HistogramBin> Histogram(const Row& row, std::mt19937& random, int bins)
{
    std::vector<HistogramBin> records(static_cast<std::size_t>(bins));
    for (int k = 0; k < bins; ++k)
        records[static_cast<std::size_t>(k)] = {row.count(random, k, bins), static_cast<std::int16_t>(k)};
    return records;
}

// Ordering by key and then count removes the effect of the exchanges. Two results are equal
// exactly when they hold the same records, so a lost, doubled or altered bin shows.
std::vector<std::pair<int, int>> Sorted(const std::vector<HistogramBin>& records)
{
    std::vector<std::pair<int, int>> pairs;
    for (const HistogramBin& record : records)
        pairs.emplace_back(record.key, record.count);
    std::ranges::sort(pairs);
    return pairs;
}

// Both selections work in place on their own copy of one histogram. Rows that draw nothing from
// the generator give the same histogram for each seed.
TEST(ExchangeSelection, WinnersComeOutAsTheLoopOverEveryRecordLeavesThem)
{
    struct Form { int bins, winners; };
    // The two sizes match the palettes: 4 bits a channel make 4096 bins for 256 entries, and 3
    // bits make 512 bins for 16.
    for (const Form form : {Form{4096, 256}, Form{512, 16}}) {
        for (const Row& row : rows) {
            for (unsigned seed = 1; seed <= 3; ++seed) {
                SCOPED_TRACE(row.name + ", " + std::to_string(form.bins) + " bins, seed " + std::to_string(seed));
                std::mt19937 random(seed);
                const std::vector<HistogramBin> given = Histogram(row, random, form.bins);
                std::vector<HistogramBin> selected = given;
                std::vector<HistogramBin> loop = given;
                SelectByExchanges(selected, form.winners);
                ReferenceExchangeSelection(loop, form.winners);
                // Order is compared among the winners alone, where the position becomes the
                // palette index. The records behind them may lie in another order than the loop
                // leaves.
                for (std::size_t i = 0; i < static_cast<std::size_t>(form.winners); ++i) {
                    ASSERT_EQ(selected[i].key, loop[i].key) << "position " << i;
                    ASSERT_EQ(selected[i].count, loop[i].count) << "position " << i;
                }
                // The records after the winners still hold every other bin once.
                EXPECT_EQ(Sorted(selected), Sorted(given));
            }
        }
    }
}

}  // namespace
}  // namespace pirokel::test
