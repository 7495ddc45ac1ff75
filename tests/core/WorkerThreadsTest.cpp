// The threads the passes split their row bands over: a part that throws, on
// a worker or on the calling thread, hands its exception to the caller of Run
// once every other part has ended, and the threads serve the next job.
#include "reduce/WorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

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

}  // namespace
}  // namespace pirokel
