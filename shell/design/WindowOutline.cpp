/*
 * Turns lists of pixel rectangles into a region record, and into a polygon that can be drawn again
 * at another scale. LoadRegionData lays the disc table out as bytes in record 0, and
 * CreateRegionFromData can read that layout back. ScaledOutline drives the other path:
 * SmoothOutline makes a polygon from the bands, and OutlinePixels samples it at pixel middles to
 * get rectangles again. No state is kept between calls.
 */
#include "WindowOutline.h"

#include "core/LittleEndian.h"

#include <algorithm>
#include <cmath>

namespace pirokel {
namespace {

void AppendRectangle(std::vector<std::uint8_t>& bytes, const PixelRectangle& rectangle)
{
    // The order left, top, right, bottom is the one CreateRegionFromData reads back. The cast
    // keeps the bit pattern of a negative coordinate.
    AppendU32(bytes, static_cast<std::uint32_t>(rectangle.left));
    AppendU32(bytes, static_cast<std::uint32_t>(rectangle.top));
    AppendU32(bytes, static_cast<std::uint32_t>(rectangle.right));
    AppendU32(bytes, static_cast<std::uint32_t>(rectangle.bottom));
}

}  // namespace

std::vector<std::uint8_t> RegionRecordOf(std::span<const PixelRectangle> rectangles)
{
    // Starts from the first rectangle, not from zeros, so that the origin is not pulled into the
    // bound: the disc gives 0, 1, 30, 32. With no rectangles the bound stays empty.
    PixelRectangle bound{};
    if (!rectangles.empty()) {
        bound = rectangles.front();
        for (const PixelRectangle& rectangle : rectangles) {
            bound.left = std::min(bound.left, rectangle.left);
            bound.top = std::min(bound.top, rectangle.top);
            bound.right = std::max(bound.right, rectangle.right);
            bound.bottom = std::max(bound.bottom, rectangle.bottom);
        }
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(regionHeaderSize + rectangles.size() * regionRectangleSize);
    AppendU32(bytes, regionHeaderSize);                                                     // dwSize
    AppendU32(bytes, 1);                                                                    // iType: RDH_RECTANGLES
    AppendU32(bytes, static_cast<std::uint32_t>(rectangles.size()));                        // nCount
    // Counts the rectangles without the header, 16 * 16 = 256 for the disc; ShapeWindow adds
    // dwSize to get the full 288.
    AppendU32(bytes, static_cast<std::uint32_t>(rectangles.size() * regionRectangleSize));  // nRgnSize
    AppendRectangle(bytes, bound);                                                          // rcBound
    for (const PixelRectangle& rectangle : rectangles)
        AppendRectangle(bytes, rectangle);
    return bytes;
}

void LoadRegionData(RegionData& regionData)
{
    const std::vector<std::uint8_t> record = RegionRecordOf(discOutline);
    // The copy does not check for room, so discOutline must not grow past the 17 rectangles a
    // record can hold. Bytes after the copied ones keep their value.
    std::copy(record.begin(), record.end(), regionData[0].begin());
}

void SizeWindow(Forms& forms, FormId form)
{
    forms.Resize(form, form1SideTwips, form1SideTwips);
}

namespace {

bool SamePoint(ShapePoint a, ShapePoint b)
{
    return a.x == b.x && a.y == b.y;
}

// The polygon without repeated points and without points in the middle of a
// straight edge.
std::vector<ShapePoint> Simplified(const std::vector<ShapePoint>& points)
{
    // Repeated points go first: next to a copy of itself a real corner would have an edge of no
    // length, so its turn would be 0 and it would be lost below.
    std::vector<ShapePoint> distinct;
    for (const ShapePoint& point : points)
        if (distinct.empty() || !SamePoint(distinct.back(), point))
            distinct.push_back(point);
    while (distinct.size() > 1 && SamePoint(distinct.front(), distinct.back()))
        distinct.pop_back();
    std::vector<ShapePoint> corners;
    const std::size_t count = distinct.size();
    for (std::size_t i = 0; i < count; ++i) {
        const ShapePoint& before = distinct[(i + count - 1) % count];
        const ShapePoint& at = distinct[i];
        const ShapePoint& after = distinct[(i + 1) % count];
        // Cross product of the edges into and out of the point, 0 when they run on straight. (21,
        // 1), (21, 2), (23, 2) gives -2 and stays a corner; (0, 24), (0, 10), (0, 8) gives 0 and
        // is dropped.
        const double turn = (at.x - before.x) * (after.y - at.y) - (at.y - before.y) * (after.x - at.x);
        if (turn != 0)
            corners.push_back(at);
    }
    return corners;
}

ShapePoint Toward(ShapePoint from, ShapePoint to, double distance)
{
    // The two points must differ, or the division below is by zero; SmoothOutline passes
    // neighbours out of Simplified, which are distinct.
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    return {from.x + (to.x - from.x) * distance / length, from.y + (to.y - from.y) * distance / length};
}

double DistanceToSegment(ShapePoint point, ShapePoint a, ShapePoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    // The share of the way from a to b at which the point projects, held to 0..1 so that beyond an
    // end the distance is to that end. A segment of no length counts as the point a.
    const double along = lengthSquared > 0 ? std::clamp(((point.x - a.x) * dx + (point.y - a.y) * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    return std::hypot(point.x - a.x - along * dx, point.y - a.y - along * dy);
}

}  // namespace

std::optional<std::vector<ShapePoint>> SmoothOutline(std::span<const PixelRectangle> bands)
{
    if (bands.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const PixelRectangle& band = bands[i];
        if (band.left >= band.right || band.top >= band.bottom)
            return std::nullopt;
        // Refuses gaps, overlapping rows and a second span on the same row, since the staircase
        // below walks one span per band.
        if (i > 0 && band.top != bands[i - 1].bottom)
            return std::nullopt;
    }
    // The staircase, clockwise: down the right side, up the left one.
    std::vector<ShapePoint> staircase;
    for (const PixelRectangle& band : bands) {
        staircase.push_back({double(band.right), double(band.top)});
        staircase.push_back({double(band.right), double(band.bottom)});
    }
    for (auto band = bands.rbegin(); band != bands.rend(); ++band) {
        staircase.push_back({double(band->left), double(band->bottom)});
        staircase.push_back({double(band->left), double(band->top)});
    }
    const std::vector<ShapePoint> corners = Simplified(staircase);
    // Every edge is at least a pixel long, so the cuts of half a pixel at its
    // two ends meet at most at its middle.
    constexpr double cut = 0.5;
    std::vector<ShapePoint> outline;
    const std::size_t count = corners.size();
    for (std::size_t i = 0; i < count; ++i) {
        const ShapePoint& at = corners[i];
        outline.push_back(Toward(at, corners[(i + count - 1) % count], cut));
        outline.push_back(Toward(at, corners[(i + 1) % count], cut));
    }
    // On an edge of one pixel both cuts land on its middle, as (23, 2.5) between (23, 2) and (23,
    // 3). This pass drops the repeat, and also the points along a slope, such as (23.5, 3) between
    // (23, 2.5) and (24, 3.5).
    return Simplified(outline);
}

bool Inside(const std::vector<ShapePoint>& polygon, ShapePoint point)
{
    bool inside = false;
    const std::size_t count = polygon.size();
    for (std::size_t i = 0; i < count; ++i) {
        const ShapePoint& a = polygon[i];
        const ShapePoint& b = polygon[(i + 1) % count];
        // Counts the edges crossed by a ray going right from the point. Comparing both ends with
        // the same strict test counts a corner on the ray once where the outline passes through
        // it, and skips level edges, so the division is never by zero.
        if ((a.y > point.y) != (b.y > point.y) && point.x < a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

double DistanceToEdge(const std::vector<ShapePoint>& polygon, ShapePoint point)
{
    // Stays infinite for a polygon without points. The result has no sign, so it does not tell
    // inside from outside; Inside does.
    double nearest = INFINITY;
    const std::size_t count = polygon.size();
    for (std::size_t i = 0; i < count; ++i)
        nearest = std::min(nearest, DistanceToSegment(point, polygon[i], polygon[(i + 1) % count]));
    return nearest;
}

std::vector<PixelRectangle> OutlinePixels(const std::vector<ShapePoint>& polygon, double scale, int side)
{
    std::vector<PixelRectangle> rectangles;
    std::vector<PixelRectangle> previousRow;
    for (int y = 0; y < side; ++y) {
        std::vector<PixelRectangle> row;
        for (int x = 0; x < side; ++x) {
            // Takes the pixel's middle back to the outline's own size: at scale 1.5, pixel 30 is
            // tested at 30.5 / 1.5, about 20.33. The scale must not be zero.
            if (!Inside(polygon, {(x + 0.5) / scale, (y + 0.5) / scale}))
                continue;
            if (!row.empty() && row.back().right == x)
                ++row.back().right;
            else
                row.push_back({x, y, x + 1, y + 1});
        }
        // An empty row never matches, so rows above and below a blank one are not joined across
        // it.
        const bool sameSpans = !row.empty() && row.size() == previousRow.size() &&
                               std::equal(row.begin(), row.end(), previousRow.begin(), [](const PixelRectangle& a, const PixelRectangle& b) {
                                   return a.left == b.left && a.right == b.right;
                               });
        if (sameSpans) {
            // The spans of the row above are the last row.size() entries, even after earlier
            // joins, so growing their bottoms by one takes in this row.
            for (std::size_t i = 0; i < row.size(); ++i)
                ++rectangles[rectangles.size() - row.size() + i].bottom;
        } else {
            rectangles.insert(rectangles.end(), row.begin(), row.end());
        }
        previousRow = std::move(row);
    }
    return rectangles;
}

std::vector<PixelRectangle> ScaledOutline(const std::vector<PixelRectangle>& rectangles, double scale)
{
    if (scale == 1)
        return rectangles;
    // Halves round away from zero, 21 * 1.5 = 31.5 to 32. Bands that share an edge round it alike,
    // so scaling opens no gap between them.
    auto scaled = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    if (const auto outline = SmoothOutline(rectangles)) {
        // OutlinePixels scans a square from the origin, so its side must reach the furthest right
        // or bottom edge: at scale 1.5 the disc needs max(45, 48) = 48.
        int side = 0;
        for (const PixelRectangle& rectangle : rectangles)
            side = std::max({side, scaled(rectangle.right), scaled(rectangle.bottom)});
        return OutlinePixels(*outline, scale, side);
    }
    std::vector<PixelRectangle> plain;
    for (const PixelRectangle& rectangle : rectangles)
        plain.push_back({scaled(rectangle.left), scaled(rectangle.top), scaled(rectangle.right), scaled(rectangle.bottom)});
    return plain;
}

}  // namespace pirokel
