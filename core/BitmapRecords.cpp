#include "BitmapRecords.h"

namespace pirokel {
namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

void PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutI32(std::uint8_t* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }

}  // namespace

BITMAPFILEHEADER DecodeFileHeader(std::span<const std::uint8_t, fileHeaderSize> bytes)
{
    const std::uint8_t* p = bytes.data();
    return {U16(p), U32(p + 2), U16(p + 6), U16(p + 8), U32(p + 10)};
}

void EncodeFileHeader(const BITMAPFILEHEADER& header, std::span<std::uint8_t, fileHeaderSize> bytes)
{
    std::uint8_t* p = bytes.data();
    PutU16(p, header.bfType);
    PutU32(p + 2, header.bfSize);
    PutU16(p + 6, header.bfReserved1);
    PutU16(p + 8, header.bfReserved2);
    PutU32(p + 10, header.bfOffBits);
}

BITMAPINFOHEADER DecodeInfoHeader(std::span<const std::uint8_t, infoHeaderSize> bytes)
{
    const std::uint8_t* p = bytes.data();
    return {U32(p),      I32(p + 4),  I32(p + 8),  U16(p + 12), U16(p + 14), U32(p + 16),
            U32(p + 20), I32(p + 24), I32(p + 28), U32(p + 32), U32(p + 36)};
}

void EncodeInfoHeader(const BITMAPINFOHEADER& header, std::span<std::uint8_t, infoHeaderSize> bytes)
{
    std::uint8_t* p = bytes.data();
    PutU32(p, header.biSize);
    PutI32(p + 4, header.biWidth);
    PutI32(p + 8, header.biHeight);
    PutU16(p + 12, header.biPlanes);
    PutU16(p + 14, header.biBitCount);
    PutU32(p + 16, header.biCompression);
    PutU32(p + 20, header.biSizeImage);
    PutI32(p + 24, header.biXPelsPerMeter);
    PutI32(p + 28, header.biYPelsPerMeter);
    PutU32(p + 32, header.biClrUsed);
    PutU32(p + 36, header.biClrImportant);
}

RGBQUAD DecodeRgbQuad(std::span<const std::uint8_t, rgbQuadSize> bytes)
{
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

void EncodeRgbQuad(const RGBQUAD& quad, std::span<std::uint8_t, rgbQuadSize> bytes)
{
    bytes[0] = quad.rgbBlue;
    bytes[1] = quad.rgbGreen;
    bytes[2] = quad.rgbRed;
    bytes[3] = quad.rgbReserved;
}

}  // namespace pirokel
