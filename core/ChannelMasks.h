// 16- and 32-bit pixels: where each colour channel lies in a pixel, which
// masks the loads take, and how stored rows become the blue, green and red
// bytes of 24-bit rows, so that such a source is converted exactly as the
// 24-bit picture it holds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pirokel {

struct ChannelMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
};

// The fixed layouts of uncompressed pixels: 5-5-5 with the top bit unused for
// 16 bits; bytes blue, green, red and one unused for 32 bits.
ChannelMasks DefaultChannelMasks(std::uint16_t bitCount);

// Each mask one contiguous run of bits (or none at all), within the pixel's
// bit count, and no two of them sharing a bit.
bool AreUsableChannelMasks(const ChannelMasks& masks, std::uint16_t bitCount);

class MaskedRowConverter {
public:
    // masks must be usable for bitCount (16 or 32).
    MaskedRowConverter(const ChannelMasks& masks, std::uint16_t bitCount);

    // Turns one stored row of width pixels into width blue, green, red triples.
    void Convert(const std::uint8_t* stored, std::int64_t width, std::uint8_t* trueColour) const;

private:
    // One channel: (pixel & mask) >> shift, scaled to 8 bits by rounding,
    // through a table where the channel is at most 16 bits wide.
    struct Channel {
        std::uint32_t mask = 0;
        int shift = 0;
        std::uint64_t maximum = 0;  // mask >> shift
        std::vector<std::uint8_t> table;
        std::uint8_t Scale(std::uint32_t pixel) const;
    };
    static Channel MakeChannel(std::uint32_t mask);

    std::array<Channel, 3> m_channels;  // in the order they are stored: blue, green, red
    std::uint16_t m_bitCount;
};

}  // namespace pirokel
