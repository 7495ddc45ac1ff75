// The idle and busy pictures of the main window: 32 x 32 pixels of the
// standard 16-colour palette with a transparency mask. A disc with a navy rim,
// filled with green, red, white and blue quarters; the busy picture exchanges
// green with white and red with blue, so the quarters seem to turn while a run
// is busy. The disc follows the window's outline, so no transparent pixel lies
// inside the window's region.
#pragma once

#include "FormDesign.h"

#include <array>
#include <cstdint>

namespace pirokel {

inline constexpr int discPictureSide = 32;

// The standard 16 colours: black, maroon, green, olive, navy, purple, teal,
// silver, grey, red, lime, yellow, blue, fuchsia, aqua, white.
extern const std::array<design::Colour, 16> standardPalette16;

struct DiscPicture {
    // Palette indices and the mask, row-major, top row first.
    std::array<std::uint8_t, discPictureSide * discPictureSide> colourIndex{};
    std::array<bool, discPictureSide * discPictureSide> transparent{};
};

DiscPicture IdlePicture();
DiscPicture BusyPicture();

}  // namespace pirokel
