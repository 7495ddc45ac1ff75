// Splits an image's rows into bands that are worked on side by side. The
// passes merge the bands' results in storage order, so every outcome is the
// one a single walk over the rows gives; small images stay on one thread.
#pragma once

#include "WorkerThreads.h"

#include <cstdint>

namespace pirokel {

struct RowBand {
    int index = 0;
    std::int64_t firstRow = 0;
    std::int64_t endRow = 0;
};

// Enough pixels per band that waking a thread pays for itself.
inline constexpr std::int64_t minimumPixelsPerBand = std::int64_t{1} << 18;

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

}  // namespace pirokel
