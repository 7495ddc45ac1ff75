// Puts small pictures straight into a workspace, the way the loads would.
#pragma once

#include "core/ConversionWorkspace.h"
#include "tests/support/BmpBuilder.h"

#include <memory>
#include <ostream>
#include <vector>

namespace pirokel::test {

// Heap-allocated: the workspace's fixed tables are large for a stack.
inline std::unique_ptr<ConversionWorkspace> NewWorkspace() { return std::make_unique<ConversionWorkspace>(); }

// picture.at(x, 0) is the top row; the workspace stores the bottom row first.
inline void PutTrueColour(ConversionWorkspace& w, const Picture& picture)
{
    // Clearing the header first leaves every field not set below at 0, whatever an earlier picture
    // put there.
    w.infoHeader = {};
    w.infoHeader.biSize = 40;
    w.infoHeader.biWidth = picture.width;
    w.infoHeader.biHeight = picture.height;
    w.infoHeader.biBitCount = 24;
    const std::int64_t stride = TrueColourStride(picture.width);
    // The buffer starts at zero, so bytes of a row past its 3 * width colour bytes stay 0.
    w.sourcePixels.AssignZeroed(static_cast<std::size_t>(stride * picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // y counts stored rows from the bottom: with height 3, y 0 takes picture row 2 and y 2
            // takes row 0.
            const Colour& c = picture.at(x, picture.height - 1 - y);
            std::uint8_t* p = w.sourcePixels.WritableData() + y * stride + 3 * x;
            p[0] = c.blue, p[1] = c.green, p[2] = c.red;
        }
}

// storedRows[0] is the first stored (bottom) row.
inline void PutIndexed(ConversionWorkspace& w, int width, int height, const std::vector<RGBQUAD>& table,
                       const std::vector<std::uint8_t>& storedIndices)
{
    w.infoHeader = {};
    w.infoHeader.biSize = 40;
    w.infoHeader.biWidth = width;
    w.infoHeader.biHeight = height;
    w.infoHeader.biBitCount = 8;
    // All 256 entries are written, so none survives from an earlier picture; entries past the
    // table's end become zero, and table entries past 256 are ignored.
    for (std::size_t i = 0; i < 256; ++i)
        w.palette256[i] = i < table.size() ? table[i] : RGBQUAD{};
    // storedIndices is packed without row padding and must hold at least width * height values. At
    // width 5, x 1 of row 2 is read from index 11 but written at 2 * stride + 1.
    const std::int64_t stride = IndexedStride(width);
    w.sourcePixels.AssignZeroed(static_cast<std::size_t>(stride * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            w.sourcePixels.WritableBytes()[static_cast<std::size_t>(y * stride + x)] = storedIndices[static_cast<std::size_t>(y * width + x)];
}

inline RGBQUAD Quad(int red, int green, int blue, int reserved = 0)
{
    // RGBQUAD starts with blue, hence the reversed order; the casts keep the low 8 bits, so 256
    // would become 0.
    return {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(red),
            static_cast<std::uint8_t>(reserved)};
}

}  // namespace pirokel::test

namespace pirokel {
inline bool operator==(const RGBQUAD& a, const RGBQUAD& b)
{
    // The reserved byte counts too: Quad(1, 2, 3) differs from Quad(1, 2, 3, 1).
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed && a.rgbReserved == b.rgbReserved;
}
inline std::ostream& operator<<(std::ostream& out, const RGBQUAD& q)
{
    // Without the int conversions the bytes would print as characters; Quad(255, 0, 16) gives
    // (R255 G0 B16 x0).
    return out << "(R" << int(q.rgbRed) << " G" << int(q.rgbGreen) << " B" << int(q.rgbBlue) << " x" << int(q.rgbReserved) << ")";
}
}  // namespace pirokel
