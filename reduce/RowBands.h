// Splits an image's rows into bands that are worked on side by side. The
// passes merge the bands' results in storage order, so every outcome is the
// one a single walk over the rows gives; small images stay on one thread.
#pragma once

#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace pirokel {

struct RowBand {
    int index = 0;
    std::int64_t firstRow = 0;
    std::int64_t endRow = 0;
};

// Enough pixels per band that waking a thread pays for itself: measured with
// the benchmark's PassesByParts, a photo of twice this many pixels takes as
// long in two bands as in one, and larger ones gain from every band.
inline constexpr std::int64_t minimumPixelsPerBand = std::int64_t{1} << 16;

inline int RowBandCount(const WorkerThreads& workers, std::int64_t width, std::int64_t height)
{
    const int parts = workers.PartsFor(width * height, minimumPixelsPerBand);
    return static_cast<int>(parts < height ? parts : (height > 0 ? height : 1));
}

// Calls work(band) for bandCount bands covering rows 0..height-1 in order.
template <class Work>
void ForEachRowBand(WorkerThreads& workers, std::int64_t height, int bandCount, Work&& work)
{
    workers.Run(bandCount, [&](int index) {
        work(RowBand{index, height * index / bandCount, height * (index + 1) / bandCount});
    });
}

// Calls work(band) for bands of bandRows rows (the last may be shorter)
// covering rows 0..height-1, taken in storage order by parts side by side,
// and stored(rows) whenever the first rows are all worked on, rows growing
// from one call to the next.
template <class Work, class Stored>
void ForEachRowBandInOrder(WorkerThreads& workers, std::int64_t height, int parts, std::int64_t bandRows, Work&& work,
                           Stored&& stored)
{
    const std::int64_t bandCount = (height + bandRows - 1) / bandRows;
    std::atomic<std::int64_t> next{0};
    std::mutex mutex;
    std::vector<bool> done(static_cast<std::size_t>(bandCount));
    std::int64_t doneBefore = 0;  // the bands all done from the first on
    workers.Run(parts, [&](int) {
        for (std::int64_t band = next++; band < bandCount; band = next++) {
            const std::int64_t firstRow = band * bandRows;
            work(RowBand{static_cast<int>(band), firstRow, std::min(height, firstRow + bandRows)});
            const std::lock_guard lock(mutex);
            done[static_cast<std::size_t>(band)] = true;
            const std::int64_t before = doneBefore;
            while (doneBefore < bandCount && done[static_cast<std::size_t>(doneBefore)])
                ++doneBefore;
            if (doneBefore != before)
                stored(std::min(height, doneBefore * bandRows));
        }
    });
}

}  // namespace pirokel
