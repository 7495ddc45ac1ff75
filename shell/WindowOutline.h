// The outline of the main window: the disc of 16 rectangles laid out as the
// system's region record, and the window's size.
#pragma once

#include "Forms.h"

#include <array>
#include <cstddef>
#include <cstdint>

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

// Fills record 0 with the header and the disc's rectangles.
void LoadRegionData(RegionData& regionData);

// Sets the form's height, then its width, to 480 twips.
void SizeWindow(Forms& forms, FormId form);

}  // namespace pirokel
