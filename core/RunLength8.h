// Decoding of 8-bit run-length pixel data into bottom-up rows of indices. The
// data are taken a few bytes at a time from a RunLengthInput, so that what is
// held besides the rows is bounded by one code and never by the data's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pirokel {

enum class RunLengthResult { Decoded, Overrun, Truncated };

class RunLengthInput {
public:
    // The next count bytes of the data (count at most 256), or an empty span
    // when fewer remain.
    virtual std::span<const std::uint8_t> Take(std::size_t count) = 0;

protected:
    ~RunLengthInput() = default;
};

// Data held whole in memory.
class RunLengthBytes final : public RunLengthInput {
public:
    explicit RunLengthBytes(std::span<const std::uint8_t> data) : m_data(data) {}
    std::span<const std::uint8_t> Take(std::size_t count) override
    {
        if (m_data.size() < count)
            return {};
        const std::span<const std::uint8_t> bytes = m_data.first(count);
        m_data = m_data.subspan(count);
        return bytes;
    }

private:
    std::span<const std::uint8_t> m_data;
};

// Decodes into rows of the given stride, which must hold height rows and be
// zero: pixels the data skip (by a delta or an early end) keep index 0.
// Pixels of a run or literal past the width are dropped and the row stays at
// its end until its end of line, as other readers take the padding pixels
// some writers store. A delta out of the picture is refused, and once the
// last row has ended only the end-of-bitmap mark may follow, so a long tail
// is never read. Data that end before the last row without an end-of-bitmap
// mark are incomplete.
RunLengthResult DecodeRunLength8(RunLengthInput& input, std::int64_t width, std::int64_t height, std::int64_t stride,
                                 std::uint8_t* rows);

}  // namespace pirokel
