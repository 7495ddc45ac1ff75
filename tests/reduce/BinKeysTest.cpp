// The two paths of the bin keys of a pixel run, held against the key's
// definition and against each other on runs of awkward lengths and starts.
#include "reduce/BinKeys.h"
#include "reduce/ReductionPathTraits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace pirokel::test {
namespace {

using KeysOf = void (*)(int, const std::uint8_t*, std::int64_t, std::uint16_t*);

// The keys of count pixels that end a buffer of exactly their bytes, so that
// a read past the run shows under the sanitizers; one key more is left as it was.
std::vector<std::uint16_t> KeysOfRun(KeysOf keysOf, int keyBits, const std::vector<std::uint8_t>& bytes, std::int64_t count)
{
    const std::vector<std::uint8_t> run(bytes.end() - 3 * count, bytes.end());
    std::vector<std::uint16_t> keys(static_cast<std::size_t>(count) + 1, 0xFFFF);
    keysOf(keyBits, run.data(), count, keys.data());
    EXPECT_EQ(keys.back(), 0xFFFF) << "a key written past the run";
    keys.pop_back();
    return keys;
}

struct PixelRun {
    std::int64_t count;
    std::int64_t skipped;  // pixels before the run's start, so that it starts at any byte
};
const PixelRun runs[] = {{1, 0}, {7, 1}, {8, 0}, {9, 2}, {15, 0}, {16, 1}, {17, 3}, {47, 5}, {binKeyRun, 7}, {binKeyRun, 0}};

std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST(BinKeys, PlainPathGivesEveryPixelItsKey)
{
    // Every byte value in every channel, with neighbours that differ.
    std::vector<std::uint8_t> bytes;
    for (int value = 0; value < 256; ++value)
        for (int channel = 0; channel < 3; ++channel)
            bytes.push_back(static_cast<std::uint8_t>(value + 85 * channel));
    for (const int keyBits : {3, 4}) {
        const std::vector<std::uint16_t> keys = KeysOfRun(ScalarBinKeys, keyBits, bytes, 256);
        for (std::size_t i = 0; i < keys.size(); ++i)
            ASSERT_EQ(keys[i], BinKey(keyBits, bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2])) << "pixel " << i;
    }
}

TEST(BinKeys, VectorPathGivesThePlainPathsKeysOnRunsOfAnyLengthAndStart)
{
    if (!VectorBinKeysAvailable())
        GTEST_SKIP() << "this processor has no vector path for bin keys";
    for (const int keyBits : {3, 4})
        for (const PixelRun& run : runs) {
            SCOPED_TRACE(std::to_string(keyBits) + " key bits, " + std::to_string(run.count) + " pixels after " +
                         std::to_string(run.skipped));
            const std::vector<std::uint8_t> bytes =
                RandomBytes(static_cast<std::size_t>(3 * (run.skipped + run.count)), static_cast<unsigned>(run.count));
            EXPECT_EQ(KeysOfRun(VectorBinKeys, keyBits, bytes, run.count), KeysOfRun(ScalarBinKeys, keyBits, bytes, run.count));
        }
}

}  // namespace
}  // namespace pirokel::test
