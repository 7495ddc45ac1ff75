// The EXIF orientation as the Windows program reads it from a JPEG's own
// segments: the first "Exif" APP1 before the scan, in either byte order,
// whatever other segments come before it; 1 where there is none or the
// segments run past the file.
#include "core/ExifOrientation.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/PictureEncoders.h"

#include <gtest/gtest.h>

namespace pirokel::test {
namespace {

// Byte by byte: g++ 12 warns of bounds it cannot see through a range insert.
void Put(Bytes& to, const Bytes& bytes)
{
    for (const std::uint8_t byte : bytes)
        to.push_back(byte);
}

Bytes Segment(std::uint8_t marker, const Bytes& payload)
{
    const std::size_t length = payload.size() + 2;
    Bytes bytes = {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
    Put(bytes, payload);
    return bytes;
}

// An "Exif" payload whose first directory holds an unrelated tag, then the orientation.
Bytes ExifPayload(bool little, std::uint16_t orientation)
{
    Bytes tiff = little ? Bytes{'I', 'I', 42, 0, 8, 0, 0, 0} : Bytes{'M', 'M', 0, 42, 0, 0, 0, 8};
    const auto u16 = [&](std::uint16_t value) {
        if (little)
            Put(tiff, {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)});
        else
            Put(tiff, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)});
    };
    u16(2);
    for (const auto& [tag, value] : {std::pair<std::uint16_t, std::uint16_t>{0x010F, 7}, {0x0112, orientation}}) {
        u16(tag);
        u16(3);  // SHORT
        little ? (u16(1), u16(0)) : (u16(0), u16(1));  // one value, counted in 32 bits
        u16(value);
        u16(0);
    }
    Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
    Put(payload, tiff);
    return payload;
}

Bytes Jpeg(std::initializer_list<Bytes> segments)
{
    Bytes bytes = {0xFF, 0xD8};
    for (const Bytes& segment : segments)
        Put(bytes, segment);
    Put(bytes, {0xFF, 0xDA, 0, 2, 1, 2, 3, 0xFF, 0xD9});
    return bytes;
}

TEST(ExifOrientation, TheFirstExifSegmentBeforeTheScanGivesIt)
{
    const Bytes jfif = Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    const Bytes xmp = Segment(0xE1, {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e', 0});
    Bytes cutShort = Jpeg({jfif, Segment(0xE1, ExifPayload(true, 6))});
    cutShort.resize(2 + jfif.size() + 10);
    struct Row {
        const char* name;
        Bytes jpeg;
        int orientation;
    };
    const Row rows[] = {
        {"little-endian, after JFIF", Jpeg({jfif, Segment(0xE1, ExifPayload(true, 6))}), 6},
        {"big-endian", Jpeg({Segment(0xE1, ExifPayload(false, 8))}), 8},
        {"after an XMP segment", Jpeg({xmp, Segment(0xE1, ExifPayload(true, 3))}), 3},
        {"the first of two", Jpeg({Segment(0xE1, ExifPayload(true, 5)), Segment(0xE1, ExifPayload(true, 2))}), 5},
        {"out of range", Jpeg({Segment(0xE1, ExifPayload(true, 9))}), 1},
        {"none", Jpeg({jfif}), 1},
        {"a segment running past the file", cutShort, 1},
        {"not a JPEG", Bytes{0x89, 'P', 'N', 'G'}, 1},
        {"written by the JPEG library's encoder", JpegBytes(MakePicture(3, 2), 90, 7), 7},
    };
    for (const Row& row : rows)
        EXPECT_EQ(JpegExifOrientation(row.jpeg), row.orientation) << row.name;
}

}  // namespace
}  // namespace pirokel::test
