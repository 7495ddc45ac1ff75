// Sources in the other formats the program reads (PNG, JPEG, GIF, TIFF and
// WebP), decoded by the libraries made for them into the workspace's source
// rows exactly as a 24-bit BMP of the same picture loads: a 40-byte info
// header of 24 bits, rows bottom-up, BGR, each padded with zeros to four
// bytes. The passes and the writers then run as for that BMP.
//
// What the pixels become: alpha is composited over white (each channel
// c * a + 255 * (255 - a), divided by 255 and rounded); 16-bit channels are
// rounded to 8 bits; grey and palette pictures are expanded; a JPEG's EXIF
// orientation is applied; of an animated GIF the first frame is read, on its
// logical screen, whose pixels the frame does not cover being white.
//
// Everything works on the source's bytes in memory. The size limits of a
// 24-bit BMP are checked from the header before any pixel is decoded.
#pragma once

#include "ConversionError.h"
#include "ConversionWorkspace.h"
#include "SourceFormat.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace pirokel {

struct ForeignPicture {
    SourceFormat format = SourceFormat::Png;
    std::int32_t width = 0;   // as shown, after a JPEG's orientation
    std::int32_t height = 0;
};

// Reads the header of a source in format (not Bitmap or Unrecognised) and
// checks its size against the limits; no pixel is decoded.
std::expected<ForeignPicture, ConversionError> DescribeForeignPicture(std::span<const std::uint8_t> source, SourceFormat format);

// Decodes the source into workspace.sourcePixels and workspace.infoHeader.
// A refused source leaves the infoHeader and the palettes as they were.
std::expected<void, ConversionError> DecodeForeignPicture(std::span<const std::uint8_t> source, SourceFormat format,
                                                          ConversionWorkspace& workspace);

}  // namespace pirokel
