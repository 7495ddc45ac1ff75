/*
 * Maps the three BMP records between bytes and structs, each decoder and its encoder using the
 * same byte offsets. An offset changed in one must change in the other, or a written header no
 * longer decodes to the same values. The fixed-size spans settle the length at the call, so
 * nothing here can fail, and no field is judged.
 */
#include "BitmapRecords.h"

#include "LittleEndian.h"

namespace pirokel {

BITMAPFILEHEADER DecodeFileHeader(std::span<const std::uint8_t, fileHeaderSize> bytes)
{
    // The initialisers follow the struct's declaration order. bfSize sits at byte 2, directly
    // after the two-byte type, where an aligned struct would normally have padding.
    return {ReadU16(bytes, 0), ReadU32(bytes, 2), ReadU16(bytes, 6), ReadU16(bytes, 8), ReadU32(bytes, 10)};
}

void EncodeFileHeader(const BITMAPFILEHEADER& header, std::span<std::uint8_t, fileHeaderSize> bytes)
{
    WriteU16(bytes, 0, header.bfType);
    WriteU32(bytes, 2, header.bfSize);
    WriteU16(bytes, 6, header.bfReserved1);
    WriteU16(bytes, 8, header.bfReserved2);
    WriteU32(bytes, 10, header.bfOffBits);
}

BITMAPINFOHEADER DecodeInfoHeader(std::span<const std::uint8_t, infoHeaderSize> bytes)
{
    // Width and height are read as signed, so a negative height, which marks a top-down BMP, keeps
    // its sign.
    return {ReadU32(bytes, 0),  ReadI32(bytes, 4),  ReadI32(bytes, 8),  ReadU16(bytes, 12),
            ReadU16(bytes, 14), ReadU32(bytes, 16), ReadU32(bytes, 20), ReadI32(bytes, 24),
            ReadI32(bytes, 28), ReadU32(bytes, 32), ReadU32(bytes, 36)};
}

void EncodeInfoHeader(const BITMAPINFOHEADER& header, std::span<std::uint8_t, infoHeaderSize> bytes)
{
    WriteU32(bytes, 0, header.biSize);
    WriteI32(bytes, 4, header.biWidth);
    WriteI32(bytes, 8, header.biHeight);
    WriteU16(bytes, 12, header.biPlanes);
    WriteU16(bytes, 14, header.biBitCount);
    WriteU32(bytes, 16, header.biCompression);
    WriteU32(bytes, 20, header.biSizeImage);
    WriteI32(bytes, 24, header.biXPelsPerMeter);
    WriteI32(bytes, 28, header.biYPelsPerMeter);
    WriteU32(bytes, 32, header.biClrUsed);
    WriteU32(bytes, 36, header.biClrImportant);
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
