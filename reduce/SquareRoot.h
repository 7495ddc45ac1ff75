// The integer square root, rounded down, of a value from 0 to 2^62: bit by
// bit in integers, so that every decision taken on it is the same on every
// machine.
#pragma once

#include <cstdint>

namespace pirokel {

constexpr std::int64_t SquareRoot(std::int64_t value)
{
    std::int64_t root = 0;
    for (std::int64_t bit = std::int64_t{1} << 30; bit > 0; bit >>= 1)
        if ((root + bit) * (root + bit) <= value)
            root += bit;
    return root;
}

}  // namespace pirokel
