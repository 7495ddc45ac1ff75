// The lookups the quality mappings take on every pixel, against their
// definitions: the byte whose light is nearest, a cube of colours' points
// against each colour's, and the entry nearest in OKLab through the cells (for colours of cells with one candidate and of
// cells with many, asked from several threads at once).
#include "reduce/CellNearest.h"
#include "reduce/Oklab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace pirokel::test {
namespace {

TEST(NearestColour, EveryLightTakesTheByteOfNearestLightTheLowerOnTies)
{
    for (std::int32_t light = 0; light <= linearOne; ++light) {
        int nearest = 0;
        for (int c = 1; c < 256; ++c)
            if (std::abs(light - LinearOf(static_cast<std::uint8_t>(c))) < std::abs(light - LinearOf(static_cast<std::uint8_t>(nearest))))
                nearest = c;
        ASSERT_EQ(ChannelOfLinear(light), nearest) << "light " << light;
    }
    EXPECT_EQ(ChannelOfLinear(-5), 0);
    EXPECT_EQ(ChannelOfLinear(linearOne + 9), 255);
}

TEST(NearestColour, ACubesPointsAreEachColoursOwn)
{
    for (const Colour first : {Colour{0, 0, 0}, Colour{252, 252, 252}, Colour{8, 128, 248}, Colour{200, 4, 96}}) {
        std::array<Lab, 64> labs;
        LabsOfCube(first, labs);
        for (int place = 0; place < 64; ++place) {
            const Colour colour{static_cast<std::uint8_t>(first.blue + place % 4), static_cast<std::uint8_t>(first.green + place / 4 % 4),
                                static_cast<std::uint8_t>(first.red + place / 16)};
            const Lab expected = LabOf(colour);
            const Lab& got = labs[static_cast<std::size_t>(place)];
            EXPECT_TRUE(got.lightness == expected.lightness && got.a == expected.a && got.b == expected.b) << "place " << place;
        }
    }
}

// Every colour of every 29th cell, asked by four threads, each starting at
// another place and half of them walking backwards.
TEST(NearestColour, CellsGiveEachColourItsNearestEntryFromAnyThread)
{
    for (const int size : {16, 256}) {
        std::mt19937 random(static_cast<unsigned>(size));
        Palette palette;
        palette.size = size;
        for (int e = 0; e < size; ++e)
            palette.colours[static_cast<std::size_t>(e)] = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                                            static_cast<std::uint8_t>(random())};
        palette.colours[7] = palette.colours[3];  // a repeated entry: the lower index wins
        const PaletteLookup lookup(palette);
        CellNearest nearest(lookup);
        std::vector<Colour> colours;
        for (int cell = 0; cell < qualityBinCount; cell += 29)
            for (int place = 0; place < 64; ++place) {
                const auto channel = [&](int shift, int low) { return static_cast<std::uint8_t>((cell >> shift & 63) << 2 | (place >> low & 3)); };
                colours.push_back({channel(0, 0), channel(6, 2), channel(12, 4)});
            }
        std::vector<std::vector<int>> found(4, std::vector<int>(colours.size()));
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < found.size(); ++t)
            threads.emplace_back([&, t] {
                for (std::size_t i = 0; i < colours.size(); ++i) {
                    const std::size_t start = (i + t * colours.size() / found.size()) % colours.size();
                    const std::size_t k = t % 2 ? colours.size() - 1 - start : start;
                    found[t][k] = nearest.Entry(colours[k]);
                }
            });
        threads.clear();
        int multiple = 0;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const int expected = lookup.NearestEntry(LabOf(colours[i]));
            for (std::size_t t = 0; t < found.size(); ++t)
                ASSERT_EQ(found[t][i], expected) << "size " << size << " colour " << i << " thread " << t;
            if (i % 64 == 0) {
                std::array<std::uint8_t, 256> candidates;
                multiple += lookup.CellCandidates(QualityBinOf(colours[i]), candidates) > 1;
            }
        }
        EXPECT_GT(multiple, 100) << "too few cells with several candidates to show their blocks";
    }
}

}  // namespace
}  // namespace pirokel::test
