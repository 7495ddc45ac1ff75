// The threads the passes split their row bands over: a part that throws, on
// a worker or on the calling thread, hands its exception to the caller of Run
// once every other part has ended, and the threads serve the next job; the
// number of parts follows the cores the process may use, not those the
// machine has.
#include "reduce/RowBands.h"
#include "reduce/WorkerThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include <sched.h>

namespace pirokel {
namespace {

TEST(WorkerThreads, AThrowingPartReachesTheCallerAfterEveryOtherPartHasEnded)
{
    constexpr int parts = 4;
    WorkerThreads workers;
    for (const int throwing : {1, 0, 3}) {
        SCOPED_TRACE(throwing);
        std::atomic<int> ended{0};
        EXPECT_THROW(workers.Run(parts,
                                 [&](int part) {
                                     if (part == throwing)
                                         throw std::bad_alloc();
                                     // Still working when the other part throws.
                                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                     ++ended;
                                 }),
                     std::bad_alloc);
        EXPECT_EQ(ended.load(), parts - 1);
    }

    std::atomic<int> served{0};
    workers.Run(parts, [&](int) { ++served; });
    EXPECT_EQ(served.load(), parts);
}

// Bands taken in order by several parts: every row is worked on once, and
// each report of stored rows grows, comes only once those rows are all
// worked on, and the last covers the picture.
TEST(RowBands, InOrderBandsReportEveryRowOnceItAndThoseBeforeItAreDone)
{
    struct Row {
        int parts;
        std::int64_t height, bandRows;
    };
    WorkerThreads workers(8);
    for (const Row& row : {Row{1, 10, 3}, Row{4, 1000, 7}, Row{8, 5, 100}, Row{8, 64, 1}}) {
        SCOPED_TRACE(::testing::Message() << row.parts << " parts, " << row.height << " rows, bands of " << row.bandRows);
        std::vector<std::atomic<int>> worked(static_cast<std::size_t>(row.height));
        std::vector<std::int64_t> reports;
        bool reportedBeforeDone = false;
        ForEachRowBandInOrder(
            workers, row.height, row.parts, row.bandRows,
            [&](const RowBand& band) {
                for (std::int64_t y = band.firstRow; y < band.endRow; ++y)
                    ++worked[static_cast<std::size_t>(y)];
            },
            [&](std::int64_t stored) {
                for (std::int64_t y = 0; y < stored; ++y)
                    reportedBeforeDone |= worked[static_cast<std::size_t>(y)] != 1;
                reports.push_back(stored);
            });
        for (std::int64_t y = 0; y < row.height; ++y)
            EXPECT_EQ(worked[static_cast<std::size_t>(y)], 1) << y;
        EXPECT_FALSE(reportedBeforeDone);
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(std::ranges::is_sorted(reports) && std::ranges::adjacent_find(reports) == reports.end());
        EXPECT_EQ(reports.back(), row.height);
    }
}

TEST(WorkerThreads, OneCoreInTheAffinityMaskGivesOnePart)
{
    cpu_set_t current;
    CPU_ZERO(&current);
    ASSERT_EQ(sched_getaffinity(0, sizeof current, &current), 0);
    std::size_t firstCpu = 0;
    while (!CPU_ISSET(firstCpu, &current))
        ++firstCpu;
    // In a child, as taskset -c would start the program: the mask is the
    // process's, and the count is read when the threads are made.
    EXPECT_EXIT(
        {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(firstCpu, &one);
            if (sched_setaffinity(0, sizeof one, &one) != 0)
                std::_Exit(2);
            const WorkerThreads workers;
            std::fprintf(stderr, "cores=%d parts=%d", UsableCores(), workers.PartsFor(12'000'000, 1));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "^cores=1 parts=1$");
}

TEST(WorkerThreads, QuotaTextGivesCoresRoundedUp)
{
    struct Row {
        const char* text;
        std::optional<int> cores;
    };
    const Row rows[] = {
        {"max 100000\n", std::nullopt},
        {"200000 100000\n", 2},
        {"150000 100000\n", 2},
        {"50000 100000\n", 1},
        {"100000 100000", 1},
        {"-1 100000", std::nullopt},        // v1's cfs_quota_us without a limit
        {"400000\n 100000\n", 4},          // v1's two files joined
        {"", std::nullopt},
        {"garbage", std::nullopt},
        {"200000 0", std::nullopt},
        {"200000 abc", std::nullopt},
        {"2e5 100000", std::nullopt},
        {"99999999999999999999 1", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CoresFromQuota(row.text), row.cores) << '"' << row.text << '"';
}

}  // namespace
}  // namespace pirokel
