// Bin keys of pixel runs: a plain loop, and on x86-64 processors with SSSE3
// a byte-shuffle path that takes eight pixels a step. The 32-bit Windows
// build targets processors without it and keeps the plain loop.
#include "BinKeys.h"

#include "ReductionPathTraits.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pirokel {
namespace {

template <int keyBits>
void ScalarKeys(const std::uint8_t* pixels, std::int64_t count, std::uint16_t* keys)
{
    for (std::int64_t i = 0; i < count; ++i, pixels += 3)
        keys[i] = static_cast<std::uint16_t>(BinKey(keyBits, pixels[0], pixels[1], pixels[2]));
}

#if defined(__x86_64__)
// Eight pixels, 24 bytes, a step, read as 16 bytes at 0 and at 8. A byte
// shuffle gives each pixel two 16-bit lanes, one holding blue low and red
// high, one holding green; shifts and masks then move each channel's kept
// bits to their place in the key.
template <int keyBits>
__attribute__((target("ssse3"))) void Ssse3Keys(const std::uint8_t* pixels, std::int64_t count, std::uint16_t* keys)
{
    constexpr int shift = 8 - keyBits;
    constexpr int channel = (1 << keyBits) - 1;
    // Pixels 0..3 lie at bytes 0..11 of the first load, 4..7 at 4..15 of the second.
    const __m128i firstHalf = _mm_setr_epi8(0, 2, 3, 5, 6, 8, 9, 11, 1, -1, 4, -1, 7, -1, 10, -1);
    const __m128i secondHalf = _mm_setr_epi8(4, 6, 7, 9, 10, 12, 13, 15, 5, -1, 8, -1, 11, -1, 14, -1);
    const __m128i blueBits = _mm_set1_epi16(channel);
    const __m128i greenBits = _mm_set1_epi16(channel << keyBits);
    const __m128i redBits = _mm_set1_epi16(channel << 2 * keyBits);
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8, pixels += 24) {
        const __m128i first = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), firstHalf);
        const __m128i second = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 8)), secondHalf);
        const __m128i blueRed = _mm_unpacklo_epi64(first, second);
        const __m128i green = _mm_unpackhi_epi64(first, second);
        const __m128i blue = _mm_and_si128(_mm_srli_epi16(blueRed, shift), blueBits);
        const __m128i red = _mm_and_si128(_mm_srli_epi16(blueRed, 8 + shift - 2 * keyBits), redBits);
        const __m128i greenKey = _mm_and_si128(_mm_srli_epi16(green, shift - keyBits), greenBits);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + i), _mm_or_si128(_mm_or_si128(blue, red), greenKey));
    }
    ScalarKeys<keyBits>(pixels, count - i, keys + i);
}
#endif

}  // namespace

void ScalarBinKeys(int keyBits, const std::uint8_t* pixels, std::int64_t count, std::uint16_t* keys)
{
    if (keyBits == 4)
        ScalarKeys<4>(pixels, count, keys);
    else
        ScalarKeys<3>(pixels, count, keys);
}

bool VectorBinKeysAvailable()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}

void VectorBinKeys(int keyBits, const std::uint8_t* pixels, std::int64_t count, std::uint16_t* keys)
{
#if defined(__x86_64__)
    if (keyBits == 4)
        Ssse3Keys<4>(pixels, count, keys);
    else
        Ssse3Keys<3>(pixels, count, keys);
#else
    ScalarBinKeys(keyBits, pixels, count, keys);
#endif
}

void TrueColourBinKeys(int keyBits, const std::uint8_t* pixels, std::int64_t count, std::uint16_t* keys)
{
    if (VectorBinKeysAvailable())
        VectorBinKeys(keyBits, pixels, count, keys);
    else
        ScalarBinKeys(keyBits, pixels, count, keys);
}

}  // namespace pirokel
