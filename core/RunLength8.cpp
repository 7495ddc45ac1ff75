#include "RunLength8.h"

#include <cstring>

namespace pirokel {

RunLengthResult DecodeRunLength8(std::span<const std::uint8_t> data, std::int64_t width, std::int64_t height,
                                 std::int64_t stride, std::uint8_t* rows)
{
    std::size_t at = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    auto available = [&](std::size_t count) { return data.size() - at >= count; };

    while (available(2)) {
        const std::uint8_t count = data[at];
        const std::uint8_t value = data[at + 1];
        at += 2;
        if (count > 0) {
            if (y >= height || x + count > width)
                return RunLengthResult::Overrun;
            std::memset(rows + y * stride + x, value, count);
            x += count;
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return RunLengthResult::Decoded;
        case 2:  // delta: move right and up
            if (!available(2))
                return RunLengthResult::Truncated;
            x += data[at];
            y += data[at + 1];
            at += 2;
            if (x > width || y > height)
                return RunLengthResult::Overrun;
            break;
        default: {  // a literal run of `value` indices, padded to an even length
            const std::size_t padded = (value + 1u) & ~1u;
            if (!available(padded))
                return RunLengthResult::Truncated;
            if (y >= height || x + value > width)
                return RunLengthResult::Overrun;
            std::memcpy(rows + y * stride + x, data.data() + at, value);
            x += value;
            at += padded;
            break;
        }
        }
    }
    // No end-of-bitmap mark: complete only if every row was ended.
    return y >= height ? RunLengthResult::Decoded : RunLengthResult::Truncated;
}

}  // namespace pirokel
