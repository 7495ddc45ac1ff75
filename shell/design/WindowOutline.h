// The outline of the main window: the disc of 16 rectangles laid out as the
// system's region record, the window's size, and the outline at other sizes
// than the 32 pixels of the usual screen.
//
// A region record is the 32-byte RGNDATAHEADER (dwSize, iType RDH_RECTANGLES,
// nCount, nRgnSize, rcBound) followed by the rectangles, 16 bytes each,
// little-endian.
#pragma once

#include "shell/forms/Forms.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pirokel {

// One region record: a 32-byte header (dwSize, iType, nCount, nRgnSize,
// rcBound) and room for 17 rectangles of 16 bytes, little-endian.
inline constexpr std::size_t regionRecordSize = 304;
inline constexpr std::size_t regionHeaderSize = 32;
inline constexpr std::size_t regionRectangleSize = 16;
using RegionRecord = std::array<std::uint8_t, regionRecordSize>;

// Record 0 holds the disc; record 1 is never filled and nothing uses it.
using RegionData = std::array<RegionRecord, 2>;

// The disc in pixels of the window, rows 1 to 31 and columns 0 to 29 at most.
// It is not exactly symmetric; the table is the shape.
inline constexpr std::array<PixelRectangle, 16> discOutline{{
    {7, 1, 21, 2},    {5, 2, 23, 3},    {4, 3, 24, 4},    {3, 4, 25, 5},
    {2, 5, 26, 6},    {1, 6, 27, 7},    {0, 7, 28, 8},    {0, 8, 29, 10},
    {0, 10, 30, 24},  {0, 24, 29, 26},  {0, 26, 28, 27},  {1, 27, 27, 28},
    {2, 28, 26, 29},  {3, 29, 25, 30},  {4, 30, 24, 31},  {5, 31, 23, 32},
}};

inline constexpr double form1SideTwips = 480;

// The region record of the rectangles, bounded by the smallest rectangle that
// holds them all. For the disc's 16 rectangles it is 288 bytes.
std::vector<std::uint8_t> RegionRecordOf(std::span<const PixelRectangle> rectangles);

// Fills record 0 with the disc's region record.
void LoadRegionData(RegionData& regionData);

// Sets the form's height, then its width, to 480 twips.
void SizeWindow(Forms& forms, FormId form);

// A point of a shape, in pixels of the outline's own size (x to the right, y
// downward).
struct ShapePoint {
    double x = 0;
    double y = 0;
};

// An outline as a shape that can be drawn at any size: the staircase that the
// rectangles make, with every corner cut by half a pixel. Drawn at its own
// size, a pixel whose middle lies inside gives back exactly the rectangles'
// pixels; larger, the cut corners make the steps of one pixel straight
// slopes. The rectangles must be bands of rows, top to bottom, one band
// below the other with one span each, as the disc's are; none otherwise.
std::optional<std::vector<ShapePoint>> SmoothOutline(std::span<const PixelRectangle> bands);

// Whether the point lies inside the polygon (even-odd rule).
bool Inside(const std::vector<ShapePoint>& polygon, ShapePoint point);
// The distance from the point to the nearest edge of the polygon.
double DistanceToEdge(const std::vector<ShapePoint>& polygon, ShapePoint point);

// The pixels of the shape drawn scale times its own size whose middles lie
// inside it, as rectangles row by row, rows of equal spans joined.
std::vector<PixelRectangle> OutlinePixels(const std::vector<ShapePoint>& polygon, double scale, int side);

// The outline rectangles for a window drawn scale times the size they are
// given in: smoothed as SmoothOutline makes them where they have its form,
// each rectangle scaled otherwise. At scale 1 they stay as they are.
std::vector<PixelRectangle> ScaledOutline(const std::vector<PixelRectangle>& rectangles, double scale);

}  // namespace pirokel
