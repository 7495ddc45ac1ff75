#include "SourceFile.h"

#include "MappedSource.h"
#include "SourceDecoding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace pirokel {
namespace {

ConversionError FromFault(FileFault fault)
{
    return fault == FileFault::ReadFailed ? ConversionError::ReadFailed : ConversionError::CannotOpen;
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

// Stored rows read a bounded number at a time and decoded into their places.
FileResult ReadStoredRows(InputFile& file, const SourceLayout& layout, PixelBuffer& pixels)
{
    const auto height = static_cast<std::uint64_t>(layout.infoHeader.biHeight);
    const std::uint64_t rowsPerPiece = std::max<std::uint64_t>(1, (std::uint64_t{1} << 20) / layout.storedStride);
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min(rowsPerPiece, height) * layout.storedStride));
    const StoredRowDecoder decoder(layout);

    pixels.AssignForOverwrite(static_cast<std::size_t>(layout.pixelBytes));
    for (std::uint64_t first = 0; first < height; first += rowsPerPiece) {
        const std::uint64_t rows = std::min(rowsPerPiece, height - first);
        const std::span<std::uint8_t> stored = std::span(piece).first(static_cast<std::size_t>(rows * layout.storedStride));
        if (!file.ReadAt(layout.pixelOffset + first * layout.storedStride, stored))
            return std::unexpected(ConversionError::ReadFailed);
        decoder.Decode(stored, first, pixels.WritableBytes());
    }
    return {};
}

// The first bytes of a source, as many as a description reads.
struct SourceHead {
    std::array<std::uint8_t, sourceHeadSize> bytes{};
    std::size_t size = 0;
    std::span<const std::uint8_t> Bytes() const { return std::span(bytes).first(size); }
};

std::expected<SourceHead, ConversionError> ReadHead(InputFile& file, std::uint64_t length)
{
    SourceHead head;
    head.size = static_cast<std::size_t>(std::min<std::uint64_t>(length, sourceHeadSize));
    if (!file.ReadAt(0, std::span(head.bytes).first(head.size)))
        return std::unexpected(ConversionError::ReadFailed);
    return head;
}

}  // namespace

std::expected<SourceFile, ConversionError> SourceFile::Open(const std::string& path)
{
    return Open(path, Sniffing::BitmapOnly);
}

std::expected<SourceFile, ConversionError> SourceFile::OpenPicture(const std::string& path)
{
    return Open(path, Sniffing::ByContent);
}

std::expected<SourceFile, ConversionError> SourceFile::Open(const std::string& path, Sniffing sniffing)
{
    auto file = InputFile::Open(path);
    if (!file)
        return std::unexpected(FromFault(file.error()));
    const auto head = ReadHead(*file, file->Length());
    if (!head)
        return std::unexpected(head.error());
    if (sniffing == Sniffing::ByContent) {
        const std::span<const std::uint8_t> firstBytes = head->Bytes();
        const SourceFormat format = SniffSourceFormat(firstBytes.first(std::min(firstBytes.size(), formatHeadSize)));
        if (format == SourceFormat::Unrecognised)
            return std::unexpected(ConversionError::UnrecognisedFormat);
        if (format != SourceFormat::Bitmap)
            return SourceFile(std::move(*file), format);
    }
    const auto header = ReadInfoHeader(head->Bytes());
    if (!header)
        return std::unexpected(header.error());
    auto layout = DescribeSource(head->Bytes(), file->Length());
    return SourceFile(std::move(*file), *header, head->Bytes(), std::move(layout));
}

// A rename over the path or its removal does not reach the open file, but a
// program that rewrites the file in place does: its first bytes and its length
// are read again, and where they changed, the load takes what they now
// describe, and refuses a source that is now of the other kind (the driver
// chose the conversion by the first description).
FileResult SourceFile::DescribeAgainIfRewritten()
{
    const std::uint64_t length = m_file.CurrentLength();
    const auto head = ReadHead(m_file, length);
    if (!head)
        return std::unexpected(head.error());
    if (length == m_file.Length() && std::ranges::equal(head->Bytes(), std::span(m_head).first(m_headSize)))
        return {};
    const auto layout = DescribeSource(head->Bytes(), length);
    if (!layout)
        return std::unexpected(layout.error());
    if (IsTrueColourBitCount(layout->storedBitCount) != IsTrueColourBitCount(m_layout->storedBitCount))
        return std::unexpected(ConversionError::UnsupportedHeader);
    m_layout = *layout;
    return {};
}

FileResult SourceFile::LoadPixels(const SourceLayout& layout, PixelBuffer& pixels)
{
    if (layout.encoding == PixelEncoding::RunLength8) {
        RunLengthPieces data(m_file, layout.pixelOffset, layout.pixelDataBytes);
        const FileResult decoded = DecodeRunLengthPixels(data, layout, pixels);
        if (data.ReadFailed())
            return std::unexpected(ConversionError::ReadFailed);
        if (!decoded)
            return decoded;
    } else if (layout.encoding == PixelEncoding::Uncompressed && !layout.topDown) {
        // Stored as they are decoded: rows as the passes read them, where the
        // file's pages already are, or read straight into their buffer.
        if (auto mapped = MappedBytes::Map(m_file, layout.pixelOffset, layout.pixelBytes)) {
            pixels.AssignMapped(std::move(*mapped));
        } else {
            pixels.AssignForOverwrite(static_cast<std::size_t>(layout.pixelBytes));
            if (!m_file.ReadAt(layout.pixelOffset, pixels.WritableBytes()))
                return std::unexpected(ConversionError::ReadFailed);
        }
    } else if (auto read = ReadStoredRows(m_file, layout, pixels); !read) {
        return read;
    }
    return CheckIndices(pixels, layout);
}

FileResult SourceFile::Load(ConversionWorkspace& workspace)
{
    const FileResult loaded = LoadFromTheOpenFile(workspace);
    // Whatever refused the source, the rows of the file before are not its.
    if (!loaded)
        workspace.sourcePixels.Release();
    // Held no longer than the load (a mapping keeps what it needs): the
    // output may replace this very file, which Windows does not rename over
    // while it is open.
    m_file.Close();
    return loaded;
}

FileResult SourceFile::LoadFromTheOpenFile(ConversionWorkspace& workspace)
{
    if (!m_layout)
        return std::unexpected(m_layout.error());
    if (auto same = DescribeAgainIfRewritten(); !same)
        return same;
    const SourceLayout& layout = *m_layout;
    std::vector<std::uint8_t> table(std::size_t{layout.tableEntries} * layout.entrySize);
    if (!table.empty() && !m_file.ReadAt(layout.tableOffset, table))
        return std::unexpected(ConversionError::ReadFailed);

    // Nothing of the workspace but the pixel buffer changes before the whole
    // source has been read, so a refused file leaves the palettes as they were.
    if (auto read = LoadPixels(layout, workspace.sourcePixels); !read)
        return read;
    workspace.infoHeader = layout.infoHeader;
    DecodeColourTable(table, layout, workspace.palette256);
    return {};
}

}  // namespace pirokel
