// Decoding of 8-bit run-length pixel data into bottom-up rows of indices.
#pragma once

#include <cstdint>
#include <span>

namespace pirokel {

enum class RunLengthResult { Decoded, Overrun, Truncated };

// Decodes into rows of the given stride, which must hold height rows and be
// zero: pixels the data skip (by a delta or an early end) keep index 0. Data
// that would write outside the picture are refused rather than clipped, and
// data that end before the last row without an end-of-bitmap mark are
// incomplete.
RunLengthResult DecodeRunLength8(std::span<const std::uint8_t> data, std::int64_t width, std::int64_t height,
                                 std::int64_t stride, std::uint8_t* rows);

}  // namespace pirokel
