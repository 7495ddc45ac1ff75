// A JPEG's EXIF orientation, read from the "Exif" APP1 segment's first
// directory (tag 0x0112). The same reading serves both programs: on Linux
// from the segment the JPEG library kept, in the Windows program from the
// file's own segments, since Wine's imaging component gives no metadata of
// a JPEG.
#pragma once

#include <cstdint>
#include <span>

namespace pirokel {

// The orientation (1 to 8) of an APP1 segment's payload (starting "Exif\0\0");
// 1 when it is no EXIF payload or names none.
int ExifPayloadOrientation(std::span<const std::uint8_t> payload);

// The orientation of the first "Exif" APP1 segment (of at least 14 bytes)
// before the JPEG's image data; 1 when there is none or the segments run
// past the file.
int JpegExifOrientation(std::span<const std::uint8_t> jpeg);

}  // namespace pirokel
