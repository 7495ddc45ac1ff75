// Splits an image's rows into bands that are worked on side by side. The
// passes merge the bands' results in storage order, so every outcome is the
// one a single walk over the rows gives; small images stay on one thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace pirokel {

struct RowBand {
    int index = 0;
    std::int64_t firstRow = 0;
    std::int64_t endRow = 0;
};

// Enough pixels per band that starting a thread pays for itself.
inline constexpr std::int64_t minimumPixelsPerBand = std::int64_t{1} << 18;

inline int RowBandCount(std::int64_t width, std::int64_t height)
{
    const std::int64_t byPixels = std::max<std::int64_t>(1, width * height / minimumPixelsPerBand);
    const std::int64_t threads = std::max<unsigned>(1, std::thread::hardware_concurrency());
    return static_cast<int>(std::min({byPixels, threads, std::max<std::int64_t>(1, height)}));
}

// Calls work(band) for bandCount bands covering rows 0..height-1 in order;
// band 0 runs on the calling thread.
template <class Work>
void ForEachRowBand(std::int64_t height, int bandCount, Work&& work)
{
    auto bandAt = [&](int index) {
        return RowBand{index, height * index / bandCount, height * (index + 1) / bandCount};
    };
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(bandCount));
    for (int index = 1; index < bandCount; ++index)
        workers.emplace_back([&work, band = bandAt(index)] { work(band); });
    work(bandAt(0));
}

}  // namespace pirokel
