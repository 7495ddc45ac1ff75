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

// The masks of bit fields that follow a 40-byte header: three, or four with
// the alpha mask, which is ignored.
constexpr std::uint32_t masksAfterHeaderSize = 12;
constexpr std::uint32_t alphaMasksAfterHeaderSize = 16;

bool IsAcceptedHeaderSize(std::uint32_t size)
{
    switch (size) {
    case coreHeaderSize: case shortOs2HeaderSize: case infoHeaderSize: case bitFieldsHeaderSize:
    case alphaBitFieldsHeaderSize: case os2HeaderSize: case version4HeaderSize: case version5HeaderSize: return true;
    default: return false;
    }
}

bool IsMasked(std::uint16_t bitCount) { return bitCount == 16 || bitCount == 32; }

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
    if (info.biCompression == compressionNone)
        return DefaultChannelMasks(info.biBitCount);
    const std::uint32_t masksAfterHeader =
        info.biCompression == compressionAlphaBitFields ? alphaMasksAfterHeaderSize : masksAfterHeaderSize;
    if (info.biSize == infoHeaderSize && pixelOffset < headersSize + masksAfterHeader)
        return std::unexpected(ConversionError::UnsupportedOffset);
    // Inside the source by now: before the pixel offset, or inside the header.
    if (head.size() < headersSize + masksAfterHeaderSize)
        return std::unexpected(ConversionError::ShorterThanHeaders);
    const ChannelMasks masks{ReadU32(head, headersSize), ReadU32(head, headersSize + 4), ReadU32(head, headersSize + 8)};
    if (!AreUsableChannelMasks(masks, info.biBitCount))
        return std::unexpected(ConversionError::UnusableChannelMasks);
    return masks;
}

// Step 1: the headers, of a form and a bit count the loads take.
std::expected<BITMAPINFOHEADER, ConversionError> AcceptedHeader(std::span<const std::uint8_t> head)
{
    auto header = ReadInfoHeader(head);
    if (!header)
        return std::unexpected(header.error());
    const std::uint16_t bitCount = header->biBitCount;
    if (bitCount != 8 && !IsTrueColourBitCount(bitCount))
        return std::unexpected(ConversionError::UnsupportedHeader);
    // A header of a size no BMP form has is refused rather than read as the
    // 40-byte record: its fields and its pixels would be taken from bytes
    // that are something else.
    if (!IsAcceptedHeaderSize(header->biSize))
        return std::unexpected(ConversionError::UnsupportedHeader);
    // The OS/2 2.x headers hold other fields where the longer headers keep
    // their masks.
    if (IsMasked(bitCount) && (header->biSize == shortOs2HeaderSize || header->biSize == os2HeaderSize))
        return std::unexpected(ConversionError::UnsupportedHeader);
    return header;
}

// Step 2: how the pixels are stored, by the compression and the bit count.
std::expected<PixelEncoding, ConversionError> EncodingOf(const BITMAPINFOHEADER& info)
{
    if (info.biCompression == compressionRunLength8 && info.biBitCount == 8)
        return PixelEncoding::RunLength8;
    if (IsMasked(info.biBitCount) && (info.biCompression == compressionNone || info.biCompression == compressionBitFields ||
                                      info.biCompression == compressionAlphaBitFields))
        return PixelEncoding::Masked;
    if (info.biCompression != compressionNone)
        return std::unexpected(ConversionError::UnsupportedCompression);
    return PixelEncoding::Uncompressed;
}

// Step 3: the dimensions and the decoded rows' size; a top-down source gets
// its positive height.
FileResult MeasureRows(BITMAPINFOHEADER& info, SourceLayout& layout)
{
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
    const std::int64_t stride = info.biBitCount == 8 ? IndexedStride(info.biWidth) : TrueColourStride(info.biWidth);
    layout.pixelBytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(info.biHeight);
    if (layout.pixelBytes > int32Max)
        return std::unexpected(ConversionError::TooLarge);
    return {};
}

// Step 4: where the colour table, the masks and the stored pixel data lie,
// all inside the source.
FileResult PlaceTableAndPixels(std::span<const std::uint8_t> head, const BITMAPFILEHEADER& fileHeader,
                               const BITMAPINFOHEADER& info, std::uint64_t length, SourceLayout& layout)
{
    const std::uint64_t headersEnd = fileHeaderSize + info.biSize;
    if (length < headersEnd)
        return std::unexpected(ConversionError::ShorterThanHeaders);
    // The pixels are read where bfOffBits puts them, not straight after the
    // headers and the full colour table: a longer header, a short table or a
    // gap moves them, and in a canonical file the two places are the same.
    const std::uint64_t pixelOffset = fileHeader.bfOffBits;
    if (pixelOffset < headersEnd || pixelOffset > length)
        return std::unexpected(ConversionError::UnsupportedOffset);

    if (info.biBitCount == 8) {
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
        layout.storedStride = (static_cast<std::uint64_t>(info.biWidth) * info.biBitCount + 31) / 32 * 4;
        layout.pixelDataBytes = layout.storedStride * static_cast<std::uint64_t>(info.biHeight);
        if (length - pixelOffset < layout.pixelDataBytes)
            return std::unexpected(ConversionError::TruncatedPixels);
    }
    return {};
}

// The canonical record: what the picture's 40-byte, bottom-up, uncompressed
// file would say.
BITMAPINFOHEADER CanonicalRecord(BITMAPINFOHEADER info)
{
    info.biCompression = compressionNone;
    if (IsMasked(info.biBitCount)) {
        // The 24-bit picture's record. A colour table such a file may carry
        // is not the output's, so neither are its colour counts.
        info.biBitCount = 24;
        info.biClrUsed = 0;
        info.biClrImportant = 0;
    }
    return info;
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
    const std::size_t present = size >= shortOs2HeaderSize && size < infoHeaderSize ? size : infoHeaderSize;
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
    const auto fileHeader = ReadFileHeader(head);
    if (!fileHeader)
        return std::unexpected(fileHeader.error());
    auto info = AcceptedHeader(head);
    if (!info)
        return std::unexpected(info.error());

    SourceLayout layout;
    layout.storedBitCount = info->biBitCount;
    const auto encoding = EncodingOf(*info);
    if (!encoding)
        return std::unexpected(encoding.error());
    layout.encoding = *encoding;
    if (auto measured = MeasureRows(*info, layout); !measured)
        return std::unexpected(measured.error());
    if (auto placed = PlaceTableAndPixels(head, *fileHeader, *info, sourceLength, layout); !placed)
        return std::unexpected(placed.error());
    layout.infoHeader = CanonicalRecord(*info);
    return layout;
}

}  // namespace pirokel
