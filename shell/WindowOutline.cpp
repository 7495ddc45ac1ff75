/*
 * Writes the disc's rectangles into region record 0 and sets the form to its square size. The
 * header's count and size are taken from discOutline, and the rectangles follow in table order.
 */
#include "WindowOutline.h"

#include <span>

namespace pirokel {
namespace {

// Putting the lowest byte first gives little-endian on every machine: 256 becomes 0, 1, 0, 0.
void PutU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutRectangle(std::span<std::uint8_t> bytes, std::size_t offset, const PixelRectangle& rectangle)
{
    PutU32(bytes, offset, static_cast<std::uint32_t>(rectangle.left));
    PutU32(bytes, offset + 4, static_cast<std::uint32_t>(rectangle.top));
    PutU32(bytes, offset + 8, static_cast<std::uint32_t>(rectangle.right));
    PutU32(bytes, offset + 12, static_cast<std::uint32_t>(rectangle.bottom));
}

}  // namespace

void LoadRegionData(RegionData& regionData)
{
    RegionRecord& record = regionData[0];
    PutU32(record, 0, regionHeaderSize);                               // dwSize
    PutU32(record, 4, 1);                                              // iType: RDH_RECTANGLES
    PutU32(record, 8, discOutline.size());                             // nCount
    PutU32(record, 12, discOutline.size() * regionRectangleSize);      // nRgnSize
    // The smallest rectangle around all of discOutline, written by hand, so it must change with
    // the table.
    PutRectangle(record, 16, {0, 1, 30, 32});                          // rcBound
    // The 16 rectangles end at byte 288 of the record's 304, which leaves room for one more.
    for (std::size_t i = 0; i < discOutline.size(); ++i)
        PutRectangle(record, regionHeaderSize + i * regionRectangleSize, discOutline[i]);
}

void SizeWindow(Forms& forms, FormId form)
{
    forms.Resize(form, form1SideTwips, form1SideTwips);
}

}  // namespace pirokel
