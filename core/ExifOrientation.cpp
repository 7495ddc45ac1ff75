/*
 * Finds the orientation stored in a JPEG's EXIF data. The outer walk steps over the segments by
 * their lengths until it meets an EXIF payload, and the inner one reads the TIFF directory in that
 * payload, in whichever byte order it declares. Whatever is absent, malformed or out of range
 * gives 1, the upright orientation, so callers have no error to handle.
 */
#include "ExifOrientation.h"

#include "LittleEndian.h"

#include <cstring>

namespace pirokel {

int ExifPayloadOrientation(std::span<const std::uint8_t> payload)
{
    // Fourteen bytes are the 6 of the signature and the 8 of the TIFF header, so the reads up to
    // u32(4) stay inside the payload.
    if (payload.size() < 14 || std::memcmp(payload.data(), "Exif\0\0", 6) != 0)
        return 1;
    // Offsets in the directory count from the TIFF header, not from the signature, hence the
    // subspan.
    const std::span<const std::uint8_t> tiff = payload.subspan(6);
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    const auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? ReadU16(tiff, at) : static_cast<std::uint32_t>(tiff[at] << 8 | tiff[at + 1]);
    };
    const auto u32 = [&](std::size_t at) -> std::uint64_t {
        return little ? ReadU32(tiff, at) : (std::uint64_t{u16(at)} << 16 | u16(at + 2));
    };
    const std::uint64_t directory = u32(4);
    if (directory + 2 > tiff.size())
        return 1;
    const std::uint32_t entries = u16(static_cast<std::size_t>(directory));
    for (std::uint32_t i = 0; i < entries; ++i) {
        // In 64 bits neither a large directory offset nor 65535 entries of 12 bytes can wrap past
        // the bounds check below.
        const std::uint64_t entry = directory + 2 + std::uint64_t{i} * 12;
        if (entry + 12 > tiff.size())
            return 1;
        const auto at = static_cast<std::size_t>(entry);
        if (u16(at) == 0x0112 && u16(at + 2) == 3) {
            // Type 3 is a 16-bit value, which takes the first two bytes of the value field in
            // either byte order: big-endian 00 06 gives 6.
            const std::uint32_t value = u16(at + 8);
            return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}

int JpegExifOrientation(std::span<const std::uint8_t> jpeg)
{
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return 1;
    std::size_t at = 2;
    // Each segment: 0xFF, its marker, then a big-endian length that counts
    // itself. The metadata segments come before the start of the scan (0xDA).
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF)
            return 1;
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return 1;
        // The length leaves out the two marker bytes: 16 means 14 bytes of payload and the next
        // segment 18 bytes on. The loop condition keeps the subtraction below from wrapping.
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        if (length < 2 || length > jpeg.size() - at - 2)
            return 1;
        if (marker == 0xE1) {
            const std::span<const std::uint8_t> payload = jpeg.subspan(at + 4, length - 2);
            if (payload.size() >= 14 && std::memcmp(payload.data(), "Exif\0\0", 6) == 0)
                return ExifPayloadOrientation(payload);
        }
        at += 2 + length;
    }
    return 1;
}

}  // namespace pirokel
