#include "BitmapFiles.h"

#include "FileAccess.h"
#include "FileReplacement.h"
#include "RunLength8.h"
#include "SourceLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>
#include <cstdint>
#include <limits>

namespace pirokel {
namespace {

ConversionError FromFault(FileFault fault)
{
    return fault == FileFault::CannotOpen ? ConversionError::CannotOpen : ConversionError::ReadFailed;
}

// Rows stored top row first are turned over, so the passes see the stored
// order of a bottom-up file.
void TurnRowsOver(PixelBuffer& pixels, std::size_t stride)
{
    const std::size_t rows = pixels.size() / stride;
    std::vector<std::uint8_t> spare(stride);
    for (std::size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = pixels.data() + top * stride;
        std::uint8_t* b = pixels.data() + bottom * stride;
        std::memcpy(spare.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, spare.data(), stride);
    }
}

// A short colour table leaves the entries past it undefined in the file; a
// pixel naming one of them is damage, not a colour.
bool IndicesWithinTable(const PixelBuffer& pixels, std::int64_t width, std::int64_t stride, std::uint32_t entries)
{
    if (entries >= 256)
        return true;
    for (std::size_t row = 0; row < pixels.size(); row += static_cast<std::size_t>(stride))
        for (std::int64_t x = 0; x < width; ++x)
            if (pixels[row + static_cast<std::size_t>(x)] >= entries)
                return false;
    return true;
}

// The stored run-length data, read from the file in pieces of a fixed size as
// the decoder takes them: a file far longer than its picture costs one piece
// of memory, not its length.
class RunLengthPieces final : public RunLengthInput {
public:
    RunLengthPieces(InputFile& file, std::uint64_t offset, std::uint64_t length)
        : m_file(file), m_next(offset), m_unread(length)
    {
    }

    std::span<const std::uint8_t> Take(std::size_t count) override
    {
        if (m_end - m_start < count)
            Refill();
        if (m_end - m_start < count)
            return {};
        const std::span<const std::uint8_t> bytes(m_buffer.data() + m_start, count);
        m_start += count;
        return bytes;
    }

    bool ReadFailed() const { return m_readFailed; }

private:
    // Moves what is left to the front and reads the next piece behind it.
    void Refill()
    {
        std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
        m_end -= m_start;
        m_start = 0;
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(m_buffer.size() - m_end, m_unread));
        if (piece == 0 || m_readFailed)
            return;
        if (!m_file.ReadAt(m_next, std::span(m_buffer).subspan(m_end, piece))) {
            m_readFailed = true;
            return;
        }
        m_next += piece;
        m_unread -= piece;
        m_end += piece;
    }

    InputFile& m_file;
    std::uint64_t m_next;    // file offset of the first byte not yet read
    std::uint64_t m_unread;  // stored bytes not yet read
    std::vector<std::uint8_t> m_buffer = std::vector<std::uint8_t>(std::size_t{1} << 16);
    std::size_t m_start = 0;  // the read bytes not yet taken: m_start..m_end
    std::size_t m_end = 0;
    bool m_readFailed = false;
};

// The decoded rows' size, which the description has bounded by the largest
// 32-bit signed number, so that it is a size on every build.
std::size_t DecodedSize(const SourceLayout& layout)
{
    return static_cast<std::size_t>(layout.pixelBytes);
}

// 16- and 32-bit rows, read a bounded number at a time and turned into the
// 24-bit rows of the same picture, bottom row first, padding zero.
FileResult ReadMaskedRows(InputFile& file, const SourceLayout& layout, PixelBuffer& pixels)
{
    const std::int64_t width = layout.infoHeader.biWidth;
    const auto height = static_cast<std::uint64_t>(layout.infoHeader.biHeight);
    const auto stride = static_cast<std::size_t>(TrueColourStride(width));
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * 3;
    const MaskedRowConverter converter(layout.masks, layout.storedBitCount);
    const std::uint64_t rowsPerPiece = std::max<std::uint64_t>(1, (std::uint64_t{1} << 20) / layout.storedStride);
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min(rowsPerPiece, height) * layout.storedStride));

    pixels.AssignForOverwrite(DecodedSize(layout));
    for (std::uint64_t first = 0; first < height; first += rowsPerPiece) {
        const std::uint64_t rows = std::min(rowsPerPiece, height - first);
        const std::span<std::uint8_t> stored = std::span(piece).first(static_cast<std::size_t>(rows * layout.storedStride));
        if (!file.ReadAt(layout.pixelOffset + first * layout.storedStride, stored))
            return std::unexpected(ConversionError::ReadFailed);
        for (std::uint64_t row = 0; row < rows; ++row) {
            const std::uint64_t storedRow = first + row;
            const std::uint64_t bottomUpRow = layout.topDown ? height - 1 - storedRow : storedRow;
            std::uint8_t* target = pixels.data() + bottomUpRow * stride;
            converter.Convert(stored.data() + row * layout.storedStride, width, target);
            std::memset(target + pixelBytes, 0, stride - pixelBytes);
        }
    }
    return {};
}

FileResult ReadPixels(InputFile& file, const SourceLayout& layout, PixelBuffer& pixels)
{
    if (layout.encoding == PixelEncoding::Masked)
        return ReadMaskedRows(file, layout, pixels);

    const std::int64_t width = layout.infoHeader.biWidth;
    const bool indexed = layout.infoHeader.biBitCount == 8;
    const std::int64_t stride = indexed ? IndexedStride(width) : TrueColourStride(width);
    if (layout.encoding == PixelEncoding::RunLength8) {
        pixels.AssignZeroed(DecodedSize(layout));
        RunLengthPieces data(file, layout.pixelOffset, layout.pixelDataBytes);
        const RunLengthResult result = DecodeRunLength8(data, width, layout.infoHeader.biHeight, stride, pixels.data());
        if (data.ReadFailed())
            return std::unexpected(ConversionError::ReadFailed);
        if (result == RunLengthResult::Overrun)
            return std::unexpected(ConversionError::CorruptPixelData);
        if (result == RunLengthResult::Truncated)
            return std::unexpected(ConversionError::TruncatedPixels);
    } else if (auto mapped = layout.topDown ? std::nullopt : MappedBytes::Map(file, layout.pixelOffset, layout.pixelBytes)) {
        // Rows as the passes read them, where the file's pages already are.
        pixels.AssignMapped(std::move(*mapped));
    } else {
        pixels.AssignForOverwrite(DecodedSize(layout));
        if (!file.ReadAt(layout.pixelOffset, pixels.bytes()))
            return std::unexpected(ConversionError::ReadFailed);
        if (layout.topDown)
            TurnRowsOver(pixels, static_cast<std::size_t>(stride));
    }
    if (indexed && !IndicesWithinTable(pixels, width, stride, layout.tableEntries))
        return std::unexpected(ConversionError::CorruptPixelData);
    return {};
}

// The first bytes of a source, as many as a description reads.
struct SourceHead {
    std::array<std::uint8_t, sourceHeadSize> bytes{};
    std::size_t size = 0;
    std::span<const std::uint8_t> Bytes() const { return std::span(bytes).first(size); }
};

std::expected<SourceHead, ConversionError> ReadHead(InputFile& file)
{
    SourceHead head;
    head.size = static_cast<std::size_t>(std::min<std::uint64_t>(file.Length(), sourceHeadSize));
    if (!file.ReadAt(0, std::span(head.bytes).first(head.size)))
        return std::unexpected(ConversionError::ReadFailed);
    return head;
}

struct OpenedSource {
    InputFile file;
    SourceLayout layout;
};

std::expected<OpenedSource, ConversionError> OpenSource(const std::string& path)
{
    auto file = InputFile::Open(path);
    if (!file)
        return std::unexpected(FromFault(file.error()));
    const auto head = ReadHead(*file);
    if (!head)
        return std::unexpected(head.error());
    auto layout = DescribeSource(head->Bytes(), file->Length());
    if (!layout)
        return std::unexpected(layout.error());
    return OpenedSource{std::move(*file), *layout};
}

enum class SourceKind { TrueColour, Indexed };

FileResult LoadSource(ConversionWorkspace& workspace, const std::string& path, SourceKind kind)
{
    auto source = OpenSource(path);
    if (!source)
        return std::unexpected(source.error());
    InputFile& file = source->file;
    const SourceLayout& layout = source->layout;
    // The file may have been replaced since the driver read its bit count.
    if (IsTrueColourBitCount(layout.storedBitCount) != (kind == SourceKind::TrueColour))
        return std::unexpected(ConversionError::UnsupportedHeader);

    std::vector<std::uint8_t> table(std::size_t{layout.tableEntries} * layout.entrySize);
    if (!table.empty() && !file.ReadAt(layout.tableOffset, table))
        return std::unexpected(ConversionError::ReadFailed);

    // Nothing of the workspace but the pixel buffer changes before the whole
    // source has been read, so a refused file leaves the palettes as they were.
    if (auto read = ReadPixels(file, layout, workspace.sourcePixels); !read) {
        workspace.sourcePixels.Release();
        return read;
    }
    workspace.infoHeader = layout.infoHeader;
    for (std::size_t i = 0; i < layout.tableEntries; ++i) {
        const std::uint8_t* entry = table.data() + i * layout.entrySize;
        // A 3-byte entry has no reserved byte; it reads as the 0 a 4-byte one would hold.
        workspace.palette256[i] = {entry[0], entry[1], entry[2], layout.entrySize == 4 ? entry[3] : std::uint8_t{0}};
    }
    return {};
}

// Keeps a colour count only where it describes the table actually written;
// a count such as 252 from an 8-bit source would make other programs read the
// 16-entry table of a 4-bit output wrongly.
void FitColourCounts(BITMAPINFOHEADER& info, std::uint32_t tableEntries)
{
    if (info.biClrUsed != 0 && info.biClrUsed != tableEntries)
        info.biClrUsed = 0;
    if (info.biClrImportant > tableEntries)
        info.biClrImportant = 0;
}

FileResult WriteIndexedBitmap(ConversionWorkspace& workspace, const std::string& outputPath, std::uint16_t bitCount,
                              std::span<const RGBQUAD> palette, ReplacedFileRelease* release)
{
    BITMAPINFOHEADER& info = workspace.infoHeader;
    const std::int64_t stride = bitCount == 8 ? IndexedStride(info.biWidth) : PackedStride(info.biWidth);
    const auto tableBytes = static_cast<std::uint32_t>(palette.size() * rgbQuadSize);
    const auto pixelOffset = static_cast<std::uint32_t>(headersSize) + tableBytes;

    info.biSize = infoHeaderSize;
    info.biPlanes = 1;
    info.biBitCount = bitCount;
    info.biSizeImage = static_cast<std::uint32_t>(stride * info.biHeight);
    if (workspace.outputPixels.size() < info.biSizeImage)
        return std::unexpected(ConversionError::WriteFailed);
    FitColourCounts(info, static_cast<std::uint32_t>(palette.size()));

    BITMAPFILEHEADER fileHeader;
    fileHeader.bfType = bitmapSignature;
    fileHeader.bfSize = info.biSizeImage + pixelOffset;
    fileHeader.bfOffBits = pixelOffset;

    std::array<std::uint8_t, headersSize + 256 * rgbQuadSize> head{};
    const std::span<std::uint8_t> headSpan(head);
    EncodeFileHeader(fileHeader, headSpan.first<fileHeaderSize>());
    EncodeInfoHeader(info, headSpan.subspan<fileHeaderSize, infoHeaderSize>());
    for (std::size_t i = 0; i < palette.size(); ++i)
        EncodeRgbQuad(palette[i], headSpan.subspan(headersSize + i * rgbQuadSize).first<rgbQuadSize>());

    const std::span<const std::uint8_t> pieces[] = {
        std::span<const std::uint8_t>(head).first(pixelOffset),
        workspace.outputPixels.bytes().first(info.biSizeImage),
    };
    // Written over its source, the picture replaces the only copy of itself:
    // it goes to the disk first, and a link named as the source stays a link.
    // Beside the source it can be made again, and whatever stands at its name,
    // a link included, gives way to it.
    const FileReplacement replacement = outputPath == workspace.sourcePath
        ? FileReplacement{PathOf(outputPath), Flush::BeforeRename, SymbolicLinkAtPath::ReplaceItsTarget, {}, release}
        : FileReplacement{PathOf(outputPath), Flush::Skip, SymbolicLinkAtPath::ReplaceTheLink, PathOf(workspace.sourcePath),
                          release};
    if (ReplaceFileContent(replacement, pieces))
        return std::unexpected(ConversionError::WriteFailed);
    return {};
}

}  // namespace

std::expected<SourceHeaders, ConversionError> ReadSourceHeaders(const std::string& path)
{
    auto file = InputFile::Open(path);
    if (!file)
        return std::unexpected(FromFault(file.error()));
    const auto head = ReadHead(*file);
    if (!head)
        return std::unexpected(head.error());
    auto header = ReadInfoHeader(head->Bytes());
    if (!header)
        return std::unexpected(header.error());
    FileResult limits;
    if (auto layout = DescribeSource(head->Bytes(), file->Length()); !layout)
        limits = std::unexpected(layout.error());
    return SourceHeaders{*header, limits};
}

FileResult ReadBitmapHeaders(ConversionWorkspace& workspace, const std::string& path)
{
    auto headers = ReadSourceHeaders(path);
    if (!headers)
        return std::unexpected(headers.error());
    workspace.infoHeader = headers->infoHeader;
    return {};
}

FileResult CheckSourceLimits(const std::string& path)
{
    auto source = OpenSource(path);
    if (!source)
        return std::unexpected(source.error());
    return {};
}

FileResult LoadTrueColourSource(ConversionWorkspace& workspace, const std::string& path)
{
    return LoadSource(workspace, path, SourceKind::TrueColour);
}

FileResult LoadIndexedSource(ConversionWorkspace& workspace, const std::string& path)
{
    return LoadSource(workspace, path, SourceKind::Indexed);
}

FileResult SourceReadWhole(const ConversionWorkspace& workspace)
{
    if (!workspace.sourcePixels.ReadWhole())
        return std::unexpected(ConversionError::ReadFailed);
    return {};
}

FileResult WriteBitmap8(ConversionWorkspace& workspace, const std::string& outputPath, ReplacedFileRelease* release)
{
    return WriteIndexedBitmap(workspace, outputPath, 8, workspace.palette256, release);
}

FileResult WriteBitmap4(ConversionWorkspace& workspace, const std::string& outputPath, ReplacedFileRelease* release)
{
    return WriteIndexedBitmap(workspace, outputPath, 4, workspace.palette16, release);
}

}  // namespace pirokel
