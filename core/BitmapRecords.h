// The BMP records as they stand on disk, and the row layout of pixel buffers.
// Records are decoded and encoded field by field as little-endian bytes, so
// nothing depends on struct packing or on the host's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pirokel {

struct BITMAPFILEHEADER {
    std::uint16_t bfType = 0;
    std::uint32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;
};

struct BITMAPINFOHEADER {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

struct RGBQUAD {
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;
};

inline constexpr std::size_t fileHeaderSize = 14;
inline constexpr std::size_t infoHeaderSize = 40;
inline constexpr std::size_t headersSize = fileHeaderSize + infoHeaderSize;  // 54
inline constexpr std::size_t rgbQuadSize = 4;
inline constexpr std::uint16_t bitmapSignature = 0x4D42;  // "BM"

BITMAPFILEHEADER DecodeFileHeader(std::span<const std::uint8_t, fileHeaderSize> bytes);
void EncodeFileHeader(const BITMAPFILEHEADER& header, std::span<std::uint8_t, fileHeaderSize> bytes);
BITMAPINFOHEADER DecodeInfoHeader(std::span<const std::uint8_t, infoHeaderSize> bytes);
void EncodeInfoHeader(const BITMAPINFOHEADER& header, std::span<std::uint8_t, infoHeaderSize> bytes);
RGBQUAD DecodeRgbQuad(std::span<const std::uint8_t, rgbQuadSize> bytes);
void EncodeRgbQuad(const RGBQUAD& quad, std::span<std::uint8_t, rgbQuadSize> bytes);

// The bit counts of true-colour pixels. 16- and 32-bit sources are converted
// as the 24-bit picture they hold.
constexpr bool IsTrueColourBitCount(std::uint16_t bitCount) { return bitCount == 16 || bitCount == 24 || bitCount == 32; }

// Row strides: every row is padded to a multiple of 4 bytes. Computed in 64
// bits so that no width read from a file can overflow them.
constexpr std::int64_t TrueColourStride(std::int64_t width) { return (width * 3 + 3) & ~std::int64_t{3}; }
constexpr std::int64_t IndexedStride(std::int64_t width) { return (width + 3) & ~std::int64_t{3}; }
constexpr std::int64_t PackedStride(std::int64_t width) { return ((width + 1) / 2 + 3) & ~std::int64_t{3}; }

// 4-bit packing: the even column takes the high four bits, the odd column the
// low four. A whole row of width indices, indexOf(x) giving pixel x's, two
// pixels a byte; the low bits of a last even column are 0.
template <class IndexOf>
void StorePackedRow(std::uint8_t* row, std::int64_t width, IndexOf indexOf)
{
    std::int64_t x = 0;
    for (; x + 1 < width; x += 2)
        row[x / 2] = static_cast<std::uint8_t>(indexOf(x) * 16 + indexOf(x + 1));
    if (x < width)
        row[x / 2] = static_cast<std::uint8_t>(indexOf(x) * 16);
}

}  // namespace pirokel
