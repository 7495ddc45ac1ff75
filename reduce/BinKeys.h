// The bin keys of a run of true-colour pixels, three bytes each, as the
// popularity pass counts them and the mapping pass stores them: the walks'
// hottest arithmetic, computed for many pixels at once where the processor
// allows it. Every path is integer arithmetic and gives the same keys.
#pragma once

#include <cstdint>

namespace pirokel {

// The longest run a call is given: the walks go through a row in runs of
// this many pixels, whose keys fit a small buffer.
inline constexpr std::int64_t binKeyRun = 256;

// keys[i] = BinKey(keyBits, pixel i) for count pixels from pixels, keyBits 3
// or 4, with the fastest path the processor has.
void TrueColourBinKeys(int keyBits, const std::uint8_t* pixels, std::int64_t count, std::uint16_t* keys);

// The two paths, for the tests that hold them against each other. The
// vector path exists only where VectorBinKeysAvailable() says so.
void ScalarBinKeys(int keyBits, const std::uint8_t* pixels, std::int64_t count, std::uint16_t* keys);
bool VectorBinKeysAvailable();
void VectorBinKeys(int keyBits, const std::uint8_t* pixels, std::int64_t count, std::uint16_t* keys);

}  // namespace pirokel
