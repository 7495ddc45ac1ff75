#include "RunLength8.h"

#include <algorithm>
#include <cstring>

namespace pirokel {

RunLengthResult DecodeRunLength8(RunLengthInput& input, std::int64_t width, std::int64_t height, std::int64_t stride,
                                 std::uint8_t* rows)
{
    std::int64_t x = 0;
    std::int64_t y = 0;

    for (std::span<const std::uint8_t> code = input.Take(2); code.size() == 2; code = input.Take(2)) {
        const std::uint8_t count = code[0];
        const std::uint8_t value = code[1];
        const bool endOfBitmap = count == 0 && value == 1;
        // Every row has ended: anything but the end-of-bitmap mark would leave the picture.
        if (y >= height && !endOfBitmap)
            return RunLengthResult::Overrun;
        if (count > 0) {
            const std::int64_t kept = std::min<std::int64_t>(count, width - x);
            std::memset(rows + y * stride + x, value, static_cast<std::size_t>(kept));
            x += kept;
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return RunLengthResult::Decoded;
        case 2: {  // delta: move right and up
            const std::span<const std::uint8_t> move = input.Take(2);
            if (move.size() != 2)
                return RunLengthResult::Truncated;
            x += move[0];
            y += move[1];
            if (x > width || y > height)
                return RunLengthResult::Overrun;
            break;
        }
        default: {  // a literal run of `value` indices, padded to an even length
            const std::span<const std::uint8_t> literal = input.Take((value + 1u) & ~1u);
            if (literal.empty())
                return RunLengthResult::Truncated;
            const std::int64_t kept = std::min<std::int64_t>(value, width - x);
            std::memcpy(rows + y * stride + x, literal.data(), static_cast<std::size_t>(kept));
            x += kept;
            break;
        }
        }
    }
    // No end-of-bitmap mark: complete only if every row was ended.
    return y >= height ? RunLengthResult::Decoded : RunLengthResult::Truncated;
}

}  // namespace pirokel
