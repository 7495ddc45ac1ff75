/*
 * Turns the disc's shapes into pixels or into SVG text. DiscShapesOf is the one source of outline,
 * colours and middle for both, so a change there reaches the bitmap and the icon alike. DrawDisc
 * samples the shapes once per pixel, while DiscSvg writes them out as a clipped drawing. The
 * shapes stay in units of the 32-pixel picture, and DrawDisc maps its pixels back to them.
 */
#include "DiscPictures.h"

#include <algorithm>
#include <cstdio>

namespace pirokel {
namespace {

constexpr design::Colour navy{0, 0, 128};
constexpr design::Colour red{255, 0, 0};
constexpr design::Colour green{0, 255, 0};
constexpr design::Colour blue{0, 0, 255};
constexpr design::Colour white{255, 255, 255};

std::string HexColour(const design::Colour& colour)
{
    // Seven characters and the terminating null fill the buffer exactly: navy becomes "#000080".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

DiscShapes DiscShapesOf(DiscState state)
{
    DiscShapes shapes;
    shapes.outline = *SmoothOutline(discOutline);
    shapes.rim = navy;
    shapes.middle = {15, 16};
    // Half a turn moves each colour two quarters on.
    shapes.quarters = state == DiscState::Idle ? std::array{green, red, white, blue} : std::array{white, blue, green, red};
    return shapes;
}

RgbaImage DrawDisc(DiscState state, int side)
{
    const DiscShapes shapes = DiscShapesOf(state);
    const double scale = static_cast<double>(side) / discPictureSide;
    // One output pixel is 1 / scale units wide. At side 16 that is 2 units, so the rim widens to
    // stay one pixel; at side 64 it is 0.5, and the rim keeps its 1 unit, which is two pixels.
    const double rimWidth = std::max(shapes.rimWidth, 1 / scale);
    // Zeroed bytes are transparent, so pixels outside the outline need no writing.
    RgbaImage image{side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side * side * 4), 0)};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The half moves to the pixel's middle: at side 32, column 14 samples 14.5, left of
            // the disc's middle at 15, and column 15 samples 15.5, right of it.
            const ShapePoint point{(x + 0.5) / scale, (y + 0.5) / scale};
            if (!Inside(shapes.outline, point))
                continue;
            const bool top = point.y < shapes.middle.y, left = point.x < shapes.middle.x;
            // The rim is tested first and so covers the quarters. Their colours run clockwise,
            // which makes the bottom right 2 and the bottom left 3.
            const design::Colour colour = DistanceToEdge(shapes.outline, point) < rimWidth ? shapes.rim
                                          : top ? shapes.quarters[left ? 0 : 1]
                                                : shapes.quarters[left ? 3 : 2];
            const std::span<std::uint8_t, 4> pixel = image.At(x, y);
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
            pixel[3] = 255;
        }
    }
    return image;
}

std::string DiscSvg(DiscState state)
{
    const DiscShapes shapes = DiscShapesOf(state);
    std::string points;
    for (const ShapePoint& point : shapes.outline) {
        if (!points.empty())
            points += ' ';
        points += Number(point.x);
        points += ',';
        points += Number(point.y);
    }
    const double side = discPictureSide;
    const ShapePoint middle = shapes.middle;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(side) + "\" height=\"" + Number(side) +
                      "\" viewBox=\"0 0 " + Number(side) + " " + Number(side) + "\">\n";
    svg += "  <clipPath id=\"disc\"><polygon points=\"" + points + "\"/></clipPath>\n";
    svg += "  <g clip-path=\"url(#disc)\">\n";
    // Corners in the same clockwise order as the colours. Quarter 1 starts at 15, 0 and is 32 - 15
    // = 17 wide and 16 high; the clip cuts the rectangles to the disc.
    const double lefts[4] = {0, middle.x, middle.x, 0};
    const double tops[4] = {0, 0, middle.y, middle.y};
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
        const double width = lefts[quarter] == 0 ? middle.x : side - middle.x;
        const double height = tops[quarter] == 0 ? middle.y : side - middle.y;
        svg += "    <rect x=\"" + Number(lefts[quarter]) + "\" y=\"" + Number(tops[quarter]) + "\" width=\"" + Number(width) +
               "\" height=\"" + Number(height) + "\" fill=\"" + HexColour(shapes.quarters[quarter]) + "\"/>\n";
    }
    // The rim is a stroke of twice its width along the outline, of which the
    // clip keeps the inner half.
    svg += "    <polygon points=\"" + points + "\" fill=\"none\" stroke=\"" + HexColour(shapes.rim) + "\" stroke-width=\"" +
           Number(2 * shapes.rimWidth) + "\"/>\n";
    svg += "  </g>\n</svg>\n";
    return svg;
}

}  // namespace pirokel
