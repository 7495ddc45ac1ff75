/*
 * Flattens rectangles into a byte vector in two passes: the first finds the bounds, the second
 * appends header and rectangles through helpers that write one 32-bit field at a time. The order
 * of the append calls is the record's layout, so none can be moved.
 */
#include "RegionRecord.h"

#include "shell/WindowOutline.h"

#include <algorithm>

namespace pirokel {
namespace {

void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    // Low byte first, whatever the host's order: 288 (0x120) is written as 20 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendRectangle(std::vector<std::uint8_t>& bytes, const PixelRectangle& rectangle)
{
    AppendU32(bytes, static_cast<std::uint32_t>(rectangle.left));
    AppendU32(bytes, static_cast<std::uint32_t>(rectangle.top));
    AppendU32(bytes, static_cast<std::uint32_t>(rectangle.right));
    AppendU32(bytes, static_cast<std::uint32_t>(rectangle.bottom));
}

}  // namespace

std::vector<std::uint8_t> RegionRecordOf(const std::vector<PixelRectangle>& rectangles)
{
    PixelRectangle bound{};
    if (!rectangles.empty()) {
        // Starting from a real rectangle keeps the zero origin out of the bounds: a lone
        // 10,10,20,20 would otherwise get left 0. An empty list keeps the all-zero bounds.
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
    AppendU32(bytes, regionHeaderSize);                                             // dwSize
    AppendU32(bytes, 1);                                                            // iType: RDH_RECTANGLES
    AppendU32(bytes, static_cast<std::uint32_t>(rectangles.size()));                // nCount
    // The header is not counted: 16 rectangles give 256.
    AppendU32(bytes, static_cast<std::uint32_t>(rectangles.size() * regionRectangleSize));  // nRgnSize
    AppendRectangle(bytes, bound);                                                  // rcBound
    for (const PixelRectangle& rectangle : rectangles)
        AppendRectangle(bytes, rectangle);
    return bytes;
}

}  // namespace pirokel
