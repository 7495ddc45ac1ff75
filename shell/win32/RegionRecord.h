// The region record that ExtCreateRegion reads, made from the outline's
// rectangles: the 32-byte RGNDATAHEADER (RDH_RECTANGLES, the count, the bytes
// of rectangle data, the bounding rectangle) followed by the rectangles. For
// the disc's 16 rectangles it is 288 bytes, the same bytes as the first 288 of
// record 0 of the region data.
#pragma once

#include "shell/Forms.h"

#include <cstdint>
#include <vector>

namespace pirokel {

std::vector<std::uint8_t> RegionRecordOf(const std::vector<PixelRectangle>& rectangles);

}  // namespace pirokel
