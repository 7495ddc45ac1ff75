// The idle and busy pictures of the main window, described as shapes that can
// be drawn at any size: the disc is the window's outline, smoothed (see
// SmoothOutline), with a navy rim one pixel of the 32-pixel picture wide
// inside it, and four quarters meeting at column 15, row 16: green, red,
// white and blue clockwise from the top left. The busy picture turns the
// quarters' colours half round, which exchanges green with white and red
// with blue, so the disc seems to turn while a run is busy.
//
// Drawn at 32 pixels the pictures are the outline table's pixels exactly;
// drawn larger, for a screen of higher resolution or a large icon, the rim
// keeps its width in proportion and the edges are sharp at every size.
#pragma once

#include "FormDesign.h"
#include "WindowOutline.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pirokel {

// The pictures' side at the usual 15 twips per pixel; their shapes are in
// pixels of this size.
inline constexpr int discPictureSide = 32;

enum class DiscState { Idle, Busy };

struct DiscShapes {
    std::vector<ShapePoint> outline;  // a simple polygon
    double rimWidth = 1;              // inside the outline
    design::Colour rim;
    ShapePoint middle;  // where the quarters meet
    // The quarters' colours clockwise from the top left.
    std::array<design::Colour, 4> quarters;
};

DiscShapes DiscShapesOf(DiscState state);

// Red, green, blue and alpha bytes of each pixel, top row first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    // The four bytes of pixel x of row y, rows top to bottom.
    std::span<std::uint8_t, 4> At(int x, int y)
    {
        return std::span<std::uint8_t, 4>(pixels.data() + static_cast<std::size_t>((y * width + x) * 4), 4);
    }
    std::span<const std::uint8_t, 4> At(int x, int y) const
    {
        return std::span<const std::uint8_t, 4>(pixels.data() + static_cast<std::size_t>((y * width + x) * 4), 4);
    }
};

// The picture at side x side pixels. A pixel takes the colour of the shape at
// its middle, or is transparent (alpha 0) outside the outline; the rim is at
// least one pixel wide however small the picture.
RgbaImage DrawDisc(DiscState state, int side);

// The shapes as an SVG document of 32 x 32 units, for a scalable icon.
std::string DiscSvg(DiscState state);

}  // namespace pirokel
