#include "SourceLayout.h"

#include "LittleEndian.h"

#include <algorithm>
#include <array>
#include <limits>

namespace pirokel {
namespace {

constexpr std::uint64_t int32Max = std::numeric_limits<std::int32_t>::max();

// Run-length data can stand for far more pixels than it has bytes, but not
// without bound: a run of 2 bytes gives at most 255 pixels, and a picture
// claimed larger than that would allow is taken as damaged.
constexpr std::uint64_t maximumRunLengthExpansion = 256;

bool IsAcceptedHeaderSize(std::uint32_t size)
{
    switch (size) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: return true;
    default: return false;
    }
}

std::expected<BITMAPFILEHEADER, ConversionError> ReadFileHeader(std::span<const std::uint8_t> head)
{
    if (head.size() < fileHeaderSize + 4)
        return std::unexpected(ConversionError::ShorterThanHeaders);
    return DecodeFileHeader(head.first<fileHeaderSize>());
}

// Where the masks of bit fields lie: as three DWORDs (four with the alpha
// mask, which is ignored) right after a 40-byte header, or in the longer
// headers' own mask fields; both start where a 40-byte header ends.
std::expected<ChannelMasks, ConversionError> ReadChannelMasks(std::span<const std::uint8_t> head,
                                                              const BITMAPINFOHEADER& info, std::uint64_t pixelOffset)
{
    if (info.biCompression == 0)
        return DefaultChannelMasks(info.biBitCount);
    const std::uint32_t masksAfterHeader = info.biCompression == 6 ? 16 : 12;
    if (info.biSize == infoHeaderSize && pixelOffset < headersSize + masksAfterHeader)
        return std::unexpected(ConversionError::UnsupportedOffset);
    // Inside the source by now: before the pixel offset, or inside the header.
    if (head.size() < headersSize + 12)
        return std::unexpected(ConversionError::ShorterThanHeaders);
    const ChannelMasks masks{ReadU32(head, headersSize), ReadU32(head, headersSize + 4), ReadU32(head, headersSize + 8)};
    if (!AreUsableChannelMasks(masks, info.biBitCount))
        return std::unexpected(ConversionError::UnusableChannelMasks);
    return masks;
}

}  // namespace

std::expected<BITMAPINFOHEADER, ConversionError> ReadInfoHeader(std::span<const std::uint8_t> head)
{
    if (head.size() < fileHeaderSize + 4)
        return std::unexpected(ConversionError::ShorterThanHeaders);
    const std::uint32_t size = ReadU32(head, fileHeaderSize);

    if (size == coreHeaderSize) {
        if (head.size() < fileHeaderSize + coreHeaderSize)
            return std::unexpected(ConversionError::ShorterThanHeaders);
        BITMAPINFOHEADER info;
        info.biSize = coreHeaderSize;
        info.biWidth = ReadU16(head, fileHeaderSize + 4);
        info.biHeight = ReadU16(head, fileHeaderSize + 6);
        info.biPlanes = ReadU16(head, fileHeaderSize + 8);
        info.biBitCount = ReadU16(head, fileHeaderSize + 10);
        return info;
    }

    // A shorter OS/2 2.x header holds the leading fields of the 40-byte
    // record; anything else is read as the 40-byte record it should be.
    std::array<std::uint8_t, infoHeaderSize> bytes{};
    const std::size_t present = size >= 16 && size < infoHeaderSize ? size : infoHeaderSize;
    if (head.size() < fileHeaderSize + present)
        return std::unexpected(ConversionError::ShorterThanHeaders);
    std::copy_n(head.begin() + fileHeaderSize, present, bytes.begin());
    return DecodeInfoHeader(bytes);
}

std::expected<SourceLayout, ConversionError> DescribeSource(std::span<const std::uint8_t> head, std::uint64_t sourceLength)
{
    // The caller's part: all of the first bytes that a description may read.
    if (head.size() < std::min<std::uint64_t>(sourceLength, sourceHeadSize))
        return std::unexpected(ConversionError::ReadFailed);
    auto fileHeader = ReadFileHeader(head);
    if (!fileHeader)
        return std::unexpected(fileHeader.error());
    auto header = ReadInfoHeader(head);
    if (!header)
        return std::unexpected(header.error());
    BITMAPINFOHEADER info = *header;
    const std::uint64_t length = sourceLength;

    const std::uint16_t bitCount = info.biBitCount;
    if (bitCount != 8 && !IsTrueColourBitCount(bitCount))
        return std::unexpected(ConversionError::UnsupportedHeader);
    // A header of a size no BMP form has is refused rather than read as the
    // 40-byte record: its fields and its pixels would be taken from bytes
    // that are something else.
    if (!IsAcceptedHeaderSize(info.biSize))
        return std::unexpected(ConversionError::UnsupportedHeader);
    const bool indexed = bitCount == 8;
    const bool masked = bitCount == 16 || bitCount == 32;
    // The OS/2 2.x headers (16 and 64 bytes) hold other fields where the
    // longer headers keep their masks.
    if (masked && (info.biSize == 16 || info.biSize == 64))
        return std::unexpected(ConversionError::UnsupportedHeader);

    SourceLayout layout;
    layout.storedBitCount = bitCount;
    if (info.biCompression == 1 && indexed)
        layout.encoding = PixelEncoding::RunLength8;
    else if (masked && (info.biCompression == 0 || info.biCompression == 3 || info.biCompression == 6))
        layout.encoding = PixelEncoding::Masked;
    else if (info.biCompression != 0)
        return std::unexpected(ConversionError::UnsupportedCompression);

    if (info.biWidth < 1 || info.biHeight == 0 || info.biHeight == std::numeric_limits<std::int32_t>::min())
        return std::unexpected(ConversionError::BadDimensions);
    if (info.biHeight < 0) {
        // Run-length data are always stored bottom-up.
        if (layout.encoding == PixelEncoding::RunLength8)
            return std::unexpected(ConversionError::BadDimensions);
        layout.topDown = true;
        info.biHeight = -info.biHeight;
    }
    if (static_cast<std::uint64_t>(info.biWidth) * 3 + 3 > int32Max)
        return std::unexpected(ConversionError::TooLarge);
    const std::int64_t stride = indexed ? IndexedStride(info.biWidth) : TrueColourStride(info.biWidth);
    layout.pixelBytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(info.biHeight);
    if (layout.pixelBytes > int32Max)
        return std::unexpected(ConversionError::TooLarge);

    const std::uint64_t headersEnd = fileHeaderSize + info.biSize;
    if (length < headersEnd)
        return std::unexpected(ConversionError::ShorterThanHeaders);
    // The pixels are read where bfOffBits puts them, not straight after the
    // headers and the full colour table: a longer header, a short table or a
    // gap moves them, and in a canonical file the two places are the same.
    const std::uint64_t pixelOffset = fileHeader->bfOffBits;
    if (pixelOffset < headersEnd || pixelOffset > length)
        return std::unexpected(ConversionError::UnsupportedOffset);

    if (indexed) {
        // The table lies between the headers and the pixels. Where there is
        // room for all 256 entries they are all read, whatever the colour
        // count says, as for a canonical file. A shorter table holds the
        // declared count, or as many entries as fit; a declared count that
        // does not fit contradicts the offset.
        layout.entrySize = info.biSize == coreHeaderSize ? 3 : 4;
        layout.tableOffset = headersEnd;
        const std::uint64_t room = (pixelOffset - headersEnd) / layout.entrySize;
        if (room >= 256) {
            layout.tableEntries = 256;
        } else {
            if (info.biClrUsed > room)
                return std::unexpected(ConversionError::UnsupportedOffset);
            layout.tableEntries = static_cast<std::uint32_t>(info.biClrUsed != 0 ? info.biClrUsed : room);
        }
        if (layout.tableEntries == 0)
            return std::unexpected(ConversionError::UnsupportedOffset);
    }

    if (layout.encoding == PixelEncoding::Masked) {
        auto masks = ReadChannelMasks(head, info, pixelOffset);
        if (!masks)
            return std::unexpected(masks.error());
        layout.masks = *masks;
    }

    layout.pixelOffset = pixelOffset;
    if (layout.encoding == PixelEncoding::RunLength8) {
        layout.pixelDataBytes = length - pixelOffset;
        if (info.biSizeImage != 0 && info.biSizeImage < layout.pixelDataBytes)
            layout.pixelDataBytes = info.biSizeImage;
        if (layout.pixelBytes > (layout.pixelDataBytes + 2) * maximumRunLengthExpansion)
            return std::unexpected(ConversionError::TooLarge);
    } else {
        // Every stored row is padded to a multiple of 4 bytes.
        layout.storedStride = (static_cast<std::uint64_t>(info.biWidth) * bitCount + 31) / 32 * 4;
        layout.pixelDataBytes = layout.storedStride * static_cast<std::uint64_t>(info.biHeight);
        if (length - pixelOffset < layout.pixelDataBytes)
            return std::unexpected(ConversionError::TruncatedPixels);
    }

    // The canonical record: what the picture's 40-byte, bottom-up,
    // uncompressed file would say.
    info.biCompression = 0;
    if (masked) {
        // The 24-bit picture's record. A colour table such a file may carry
        // is not the output's, so neither are its colour counts.
        info.biBitCount = 24;
        info.biClrUsed = 0;
        info.biClrImportant = 0;
    }
    layout.infoHeader = info;
    return layout;
}

}  // namespace pirokel
