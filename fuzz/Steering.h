// How the fuzz target converts an input. Two bytes of the file header that
// every reader ignores (bfReserved1) choose it, so that the fuzzer steers every
// input down every path at the cost of one conversion: byte 6 chooses 256 or
// 16 colours (bit 0); bit 1 once chose the colour count appended or the source
// overwritten, which a conversion in memory does not tell apart, and is kept
// as appendCount so that the kept inputs read as they were made; byte 7 keeps the bit count as it stands or sets it to 8, 24, 16 or
// 32 (its value modulo 5: 0 keeps it, 1 to 4 pick the counts in that order).
// The tests read the kept findings through the same rules.
#pragma once

#include "core/LittleEndian.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pirokel {

struct SteeredDrop {
    std::vector<std::uint8_t> source;  // the input, its bit count set as steered
    bool appendCount = true;           // else the source is overwritten
    bool sixteenColours = false;       // the setting Transcolor=1
};

inline SteeredDrop Steer(std::span<const std::uint8_t> input)
{
    SteeredDrop drop{std::vector<std::uint8_t>(input.begin(), input.end())};
    const std::uint8_t how = input.size() > 6 ? input[6] : 0;
    drop.appendCount = (how & 2) == 0;
    drop.sixteenColours = (how & 1) != 0;
    constexpr std::uint16_t steeredBitCounts[] = {0, 8, 24, 16, 32};
    const std::uint16_t bits = input.size() > 7 ? steeredBitCounts[input[7] % 5] : 0;
    // The bit count field, where the input is long enough to hold one: at 24
    // in the 12-byte OS/2 header, at 28 in every other form.
    if (bits != 0 && drop.source.size() >= 30)
        WriteU16(drop.source, ReadU32(drop.source, 14) == 12 ? 24 : 28, bits);
    return drop;
}

}  // namespace pirokel
