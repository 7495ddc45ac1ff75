#include "SourceDecoding.h"

#include <cstring>

namespace pirokel {
namespace {

std::size_t DecodedStride(const SourceLayout& layout)
{
    const std::int64_t width = layout.infoHeader.biWidth;
    return static_cast<std::size_t>(layout.infoHeader.biBitCount == 8 ? IndexedStride(width) : TrueColourStride(width));
}

// The decoded rows' size, which the description has bounded by the largest
// 32-bit signed number, so that it is a size on every build.
std::size_t DecodedSize(const SourceLayout& layout) { return static_cast<std::size_t>(layout.pixelBytes); }

}  // namespace

void DecodeColourTable(std::span<const std::uint8_t> table, const SourceLayout& layout, std::span<RGBQUAD, 256> palette)
{
    for (std::size_t i = 0; i < layout.tableEntries; ++i) {
        const std::uint8_t* entry = table.data() + i * layout.entrySize;
        // A 3-byte entry has no reserved byte; it reads as the 0 a 4-byte one would hold.
        palette[i] = {entry[0], entry[1], entry[2], layout.entrySize == 4 ? entry[3] : std::uint8_t{0}};
    }
}

StoredRowDecoder::StoredRowDecoder(const SourceLayout& layout)
    : m_layout(layout)
{
    if (layout.encoding == PixelEncoding::Masked)
        m_converter.emplace(layout.masks, layout.storedBitCount);
}

void StoredRowDecoder::Decode(std::span<const std::uint8_t> stored, std::uint64_t firstRow, std::span<std::uint8_t> rows) const
{
    const std::int64_t width = m_layout.infoHeader.biWidth;
    const auto height = static_cast<std::uint64_t>(m_layout.infoHeader.biHeight);
    const std::size_t stride = DecodedStride(m_layout);
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * 3;
    const std::uint64_t count = stored.size() / m_layout.storedStride;
    for (std::uint64_t row = 0; row < count; ++row) {
        const std::uint64_t storedRow = firstRow + row;
        const std::uint64_t bottomUpRow = m_layout.topDown ? height - 1 - storedRow : storedRow;
        const std::uint8_t* from = stored.data() + row * m_layout.storedStride;
        std::uint8_t* target = rows.data() + bottomUpRow * stride;
        if (m_converter) {
            m_converter->Convert(from, width, target);
            std::memset(target + pixelBytes, 0, stride - pixelBytes);
        } else {
            // An uncompressed row is stored as it is decoded, padding and all.
            std::memcpy(target, from, stride);
        }
    }
}

FileResult DecodeRunLengthPixels(RunLengthInput& data, const SourceLayout& layout, PixelBuffer& pixels)
{
    pixels.AssignZeroed(DecodedSize(layout));
    const RunLengthResult result = DecodeRunLength8(data, layout.infoHeader.biWidth, layout.infoHeader.biHeight,
                                                    static_cast<std::int64_t>(DecodedStride(layout)), pixels.WritableData());
    if (result == RunLengthResult::Overrun)
        return std::unexpected(ConversionError::CorruptPixelData);
    if (result == RunLengthResult::Truncated)
        return std::unexpected(ConversionError::TruncatedPixels);
    return {};
}

// A short colour table leaves the entries past it undefined in the file; a
// pixel naming one of them is damage, not a colour.
FileResult CheckIndices(const PixelBuffer& pixels, const SourceLayout& layout)
{
    if (layout.infoHeader.biBitCount != 8 || layout.tableEntries >= 256)
        return {};
    const std::int64_t width = layout.infoHeader.biWidth;
    const std::size_t stride = DecodedStride(layout);
    for (std::size_t row = 0; row < pixels.size(); row += stride)
        for (std::int64_t x = 0; x < width; ++x)
            if (pixels[row + static_cast<std::size_t>(x)] >= layout.tableEntries)
                return std::unexpected(ConversionError::CorruptPixelData);
    return {};
}

FileResult DecodePixels(std::span<const std::uint8_t> pixelData, const SourceLayout& layout, PixelBuffer& pixels)
{
    if (layout.encoding == PixelEncoding::RunLength8) {
        RunLengthBytes data(pixelData);
        if (auto decoded = DecodeRunLengthPixels(data, layout, pixels); !decoded)
            return decoded;
    } else {
        pixels.AssignForOverwrite(DecodedSize(layout));
        StoredRowDecoder(layout).Decode(pixelData, 0, pixels.WritableBytes());
    }
    return CheckIndices(pixels, layout);
}

FileResult DecodeSource(std::span<const std::uint8_t> source, ConversionWorkspace& workspace)
{
    const auto layout = DescribeSource(source);
    if (!layout) {
        // The rows of the file before are not this source's: a refusal
        // leaves no pixels, whatever refused it.
        workspace.sourcePixels.Release();
        return std::unexpected(layout.error());
    }
    // Nothing of the workspace but the pixel buffer changes before the whole
    // source has been decoded, so a refused source leaves the palettes as they were.
    const auto pixelData = source.subspan(static_cast<std::size_t>(layout->pixelOffset), static_cast<std::size_t>(layout->pixelDataBytes));
    if (auto decoded = DecodePixels(pixelData, *layout, workspace.sourcePixels); !decoded) {
        workspace.sourcePixels.Release();
        return decoded;
    }
    workspace.infoHeader = layout->infoHeader;
    DecodeColourTable(source.subspan(static_cast<std::size_t>(layout->tableOffset)), *layout, workspace.palette256);
    return {};
}

}  // namespace pirokel
