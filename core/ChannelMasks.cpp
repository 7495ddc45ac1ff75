/*
 * Widens 16- and 32-bit pixels to 24-bit ones by cutting out each channel and scaling it to
 * 0..255. Masks have to pass AreUsableChannelMasks before a converter is built from them. The
 * constructor prepares a shift, maximum and, for channels up to 16 bits, a lookup table, and
 * Convert then only reads these for each row.
 */
#include "ChannelMasks.h"

#include "LittleEndian.h"

#include <bit>
#include <span>

namespace pirokel {
namespace {

constexpr std::size_t largestTabledChannel = 0xFFFF;

// round(value × 255 / maximum), halves up, in integers.
std::uint8_t Rounded(std::uint64_t value, std::uint64_t maximum)
{
    // Adding half the maximum before dividing does the rounding: 16 of 31 gives (4080 + 15) / 31 =
    // 132, and 31 of 31 gives 255. 64 bits hold the product for a 32-bit channel; maximum must not
    // be 0.
    return static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
}

bool IsContiguous(std::uint32_t mask)
{
    // Must come first: countr_zero(0) is 32, and shifting a 32-bit value that far is undefined.
    if (mask == 0)
        return true;
    const std::uint32_t run = mask >> std::countr_zero(mask);
    // A single run plus one shares no bit with itself: 0x1F & 0x20 is 0, while 0x5 & 0x6 leaves
    // 0x4. A full 32-bit run wraps to 0 and passes.
    return (run & (run + 1)) == 0;
}

}  // namespace

ChannelMasks DefaultChannelMasks(std::uint16_t bitCount)
{
    if (bitCount == 16)
        return {0x7C00, 0x03E0, 0x001F};
    return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

bool AreUsableChannelMasks(const ChannelMasks& masks, std::uint16_t bitCount)
{
    const std::uint32_t pixelBits = bitCount >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << bitCount) - 1;
    for (std::uint32_t mask : {masks.red, masks.green, masks.blue})
        if (!IsContiguous(mask) || (mask & ~pixelBits) != 0)
            return false;
    return (masks.red & masks.green) == 0 && (masks.red & masks.blue) == 0 && (masks.green & masks.blue) == 0;
}

MaskedRowConverter::Channel MaskedRowConverter::MakeChannel(std::uint32_t mask)
{
    Channel channel;
    if (mask == 0) {
        // Mask and shift stay 0, so each lookup hits this one entry; an empty table would make
        // Scale divide by 0.
        channel.table = {0};  // a channel without bits reads as 0
        return channel;
    }
    channel.mask = mask;
    channel.shift = std::countr_zero(mask);
    channel.maximum = mask >> channel.shift;
    if (channel.maximum <= largestTabledChannel) {
        channel.table.resize(static_cast<std::size_t>(channel.maximum) + 1);
        for (std::size_t value = 0; value < channel.table.size(); ++value)
            channel.table[value] = Rounded(value, channel.maximum);
    }
    return channel;
}

std::uint8_t MaskedRowConverter::Channel::Scale(std::uint32_t pixel) const
{
    const std::uint32_t value = (pixel & mask) >> shift;
    return table.empty() ? Rounded(value, maximum) : table[value];
}

MaskedRowConverter::MaskedRowConverter(const ChannelMasks& masks, std::uint16_t bitCount)
    : m_channels{MakeChannel(masks.blue), MakeChannel(masks.green), MakeChannel(masks.red)}
    , m_bitCount(bitCount)
{
}

void MaskedRowConverter::Convert(const std::uint8_t* stored, std::int64_t width, std::uint8_t* trueColour) const
{
    const std::size_t bytesPerPixel = m_bitCount / 8;
    const std::span<const std::uint8_t> row(stored, static_cast<std::size_t>(width) * bytesPerPixel);
    for (std::size_t at = 0; at < row.size(); at += bytesPerPixel, trueColour += 3) {
        // The span ends at the last pixel, so row padding is never converted.
        const std::uint32_t pixel = bytesPerPixel == 4 ? ReadU32(row, at) : ReadU16(row, at);
        for (std::size_t channel = 0; channel < m_channels.size(); ++channel)
            trueColour[channel] = m_channels[channel].Scale(pixel);
    }
}

}  // namespace pirokel
