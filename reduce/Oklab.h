// Colours in OKLab, a space in which straight distances follow how different
// two colours look, in fixed point so that every decision taken on them is
// the same on every machine and in the 32-bit Windows build: 8-bit sRGB is
// made linear by a table, the cone responses' cube roots come from a table
// of integers, and the matrices are integers of 14 fractional bits.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pirokel {

// L, a and b scaled by labOne: L runs from 0 to labOne, a and b stay within
// about ±0.5 of it, so that a squared distance fits 32 bits.
struct Lab {
    std::int32_t lightness = 0, a = 0, b = 0;
};
inline constexpr std::int32_t labOne = 1 << 13;

struct Colour {
    std::uint8_t blue = 0, green = 0, red = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// The light of an sRGB channel byte, from 0 to linearOne.
inline constexpr std::int32_t linearOne = 65535;
extern const std::array<std::uint16_t, 256> linearOfChannel;
inline std::int32_t LinearOf(std::uint8_t channel) { return linearOfChannel[channel]; }

// The channel byte whose light is nearest (the lower on ties). Error
// diffusion asks it three times a pixel, on the chain each pixel waits for,
// so the table is small enough to stay in the nearest cache: the bytes'
// lights lie more than 16 apart, so a step of 16 lights holds at most one
// change of byte. A step's entry is its first light's byte, plus 256 times
// the offset within the step from which the next byte is nearer (16 where
// none is).
using ChannelSteps = std::array<std::uint16_t, (linearOne + 1) / 16>;
extern const ChannelSteps channelSteps;
inline std::uint8_t ChannelOfLight(std::uint32_t light)  // light at most linearOne
{
    const unsigned step = channelSteps[light >> 4];
    return static_cast<std::uint8_t>((step & 255) + ((light & 15) >= step >> 8));
}
inline std::uint8_t ChannelOfLinear(std::int32_t linear)
{
    return ChannelOfLight(static_cast<std::uint32_t>(linear < 0 ? 0 : linear > linearOne ? linearOne : linear));
}

Lab LabOf(Colour colour);
// The points of the 64 colours whose channels each take the four values
// from first's, blue changing fastest, then green: each as LabOf gives it
// (first's channels at most 252).
void LabsOfCube(Colour first, std::span<Lab, 64> labs);
// The sRGB colour of a point of OKLab, each channel clamped to the gamut.
Colour ColourOf(const Lab& lab);

inline std::int32_t SquaredDistance(const Lab& x, const Lab& y)
{
    const std::int32_t dl = x.lightness - y.lightness, da = x.a - y.a, db = x.b - y.b;
    return dl * dl + da * da + db * db;
}

}  // namespace pirokel
