// What the decoders of the other formats share, on Linux and on Windows: the
// size limits of the 24-bit BMP a picture becomes, its rows and header, the
// composition over white, and where an EXIF orientation puts a pixel.
#pragma once

#include "BitmapRecords.h"
#include "ConversionError.h"
#include "PixelBuffer.h"

#include <cstdint>
#include <cstring>
#include <expected>
#include <limits>

namespace pirokel {

inline constexpr std::uint64_t decodedSizeMax = std::numeric_limits<std::int32_t>::max();

// The bounds a 24-bit BMP of the picture must keep (DescribeSource): a row
// and the whole of the decoded rows each fit a 32-bit signed size.
inline std::expected<void, ConversionError> CheckDimensions(std::uint64_t width, std::uint64_t height)
{
    if (width < 1 || height < 1)
        return std::unexpected(ConversionError::BadDimensions);
    if (width * 3 + 3 > decodedSizeMax || height > decodedSizeMax)
        return std::unexpected(ConversionError::TooLarge);
    if (static_cast<std::uint64_t>(TrueColourStride(static_cast<std::int64_t>(width))) * height > decodedSizeMax)
        return std::unexpected(ConversionError::TooLarge);
    return {};
}

constexpr std::uint8_t OverWhite(std::uint32_t channel, std::uint32_t alpha)
{
    return static_cast<std::uint8_t>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

// The decoded rows as a 24-bit BMP holds them, addressed from the top row.
class TrueColourRows {
public:
    TrueColourRows(PixelBuffer& pixels, std::int32_t width, std::int32_t height)
        : m_pixels(pixels)
        , m_width(static_cast<std::size_t>(width))
        , m_height(static_cast<std::size_t>(height))
        , m_stride(static_cast<std::size_t>(TrueColourStride(width)))
    {
        m_pixels.AssignForOverwrite(m_stride * m_height);
        for (std::size_t row = 0; row < m_height; ++row)
            std::memset(m_pixels.WritableData() + row * m_stride + m_width * 3, 0, m_stride - m_width * 3);
    }

    std::uint8_t* Row(std::size_t fromTop) { return m_pixels.WritableData() + (m_height - 1 - fromTop) * m_stride; }

    void FillWhite()
    {
        for (std::size_t row = 0; row < m_height; ++row)
            std::memset(Row(row), 255, m_width * 3);
    }

    // One row of 8-bit RGBA pixels, not premultiplied.
    void PutRgbaRow(std::size_t fromTop, const std::uint8_t* rgba)
    {
        std::uint8_t* target = Row(fromTop);
        for (std::size_t x = 0; x < m_width; ++x, rgba += 4, target += 3) {
            target[0] = OverWhite(rgba[2], rgba[3]);
            target[1] = OverWhite(rgba[1], rgba[3]);
            target[2] = OverWhite(rgba[0], rgba[3]);
        }
    }

private:
    PixelBuffer& m_pixels;
    std::size_t m_width;
    std::size_t m_height;
    std::size_t m_stride;
};

inline BITMAPINFOHEADER TrueColourHeader(std::int32_t width, std::int32_t height)
{
    BITMAPINFOHEADER info{};
    info.biSize = infoHeaderSize;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = 0;
    info.biSizeImage = static_cast<std::uint32_t>(TrueColourStride(width) * height);
    return info;
}

// Where the pixel shown at (x, y) is stored, for an EXIF orientation.
inline std::size_t StoredIndex(int orientation, std::size_t x, std::size_t y, std::size_t width, std::size_t height)
{
    switch (orientation) {
    case 2: return y * width + (width - 1 - x);
    case 3: return (height - 1 - y) * width + (width - 1 - x);
    case 4: return (height - 1 - y) * width + x;
    case 5: return x * width + y;
    case 6: return (height - 1 - x) * width + y;
    case 7: return (height - 1 - x) * width + (width - 1 - y);
    case 8: return x * width + (width - 1 - y);
    default: return y * width + x;
    }
}

}  // namespace pirokel
