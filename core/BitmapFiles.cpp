#include "BitmapFiles.h"

#include "FileAccess.h"

#include <array>
#include <cstdint>
#include <limits>

namespace pirokel {
namespace {

constexpr std::uint64_t colourTableSize = 256 * rgbQuadSize;           // 1024
constexpr std::uint64_t indexedPixelOffset = headersSize + colourTableSize;  // 1078
constexpr std::uint64_t int32Max = std::numeric_limits<std::int32_t>::max();

ConversionError FromFault(FileFault fault)
{
    return fault == FileFault::CannotOpen ? ConversionError::CannotOpen : ConversionError::ReadFailed;
}

struct Headers {
    BITMAPFILEHEADER fileHeader;
    BITMAPINFOHEADER infoHeader;
};

std::expected<Headers, ConversionError> ReadHeaders(InputFile& file)
{
    std::array<std::uint8_t, headersSize> bytes{};
    if (file.Length() < headersSize)
        return std::unexpected(ConversionError::ShorterThanHeaders);
    if (!file.ReadAt(0, bytes))
        return std::unexpected(ConversionError::ReadFailed);
    const std::span<const std::uint8_t> all(bytes);
    return Headers{DecodeFileHeader(all.first<fileHeaderSize>()),
                   DecodeInfoHeader(all.subspan<fileHeaderSize, infoHeaderSize>())};
}

// Where the pixel rows of an accepted source lie and how long they are.
struct SourceLayout {
    BITMAPINFOHEADER infoHeader;
    std::uint64_t pixelOffset = 0;
    std::uint64_t pixelBytes = 0;
};

// Every size is formed in 64 bits and compared with the file's length before
// anything is allocated from it.
std::expected<SourceLayout, ConversionError> DescribeSource(InputFile& file)
{
    auto headers = ReadHeaders(file);
    if (!headers)
        return std::unexpected(headers.error());
    const BITMAPINFOHEADER& info = headers->infoHeader;
    const bool indexed = info.biBitCount == 8;
    if (info.biBitCount != 8 && info.biBitCount != 24)
        return std::unexpected(ConversionError::UnsupportedHeader);
    if (info.biSize != infoHeaderSize)
        return std::unexpected(ConversionError::UnsupportedHeader);
    const std::uint64_t pixelOffset = indexed ? indexedPixelOffset : headersSize;
    if (headers->fileHeader.bfOffBits != pixelOffset)
        return std::unexpected(ConversionError::UnsupportedOffset);
    if (info.biCompression != 0)
        return std::unexpected(ConversionError::UnsupportedCompression);
    if (info.biWidth < 1 || info.biHeight < 1)
        return std::unexpected(ConversionError::BadDimensions);
    if (static_cast<std::uint64_t>(info.biWidth) * 3 + 3 > int32Max)
        return std::unexpected(ConversionError::TooLarge);
    const std::int64_t stride = indexed ? IndexedStride(info.biWidth) : TrueColourStride(info.biWidth);
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(info.biHeight);
    if (pixelBytes > int32Max)
        return std::unexpected(ConversionError::TooLarge);
    if (file.Length() < pixelOffset)
        return std::unexpected(ConversionError::ShorterThanHeaders);
    if (file.Length() - pixelOffset < pixelBytes)
        return std::unexpected(ConversionError::TruncatedPixels);
    return SourceLayout{info, pixelOffset, pixelBytes};
}

FileResult LoadSource(ConversionWorkspace& workspace, const std::string& path, std::uint16_t bitCount)
{
    auto file = InputFile::Open(path);
    if (!file)
        return std::unexpected(FromFault(file.error()));
    auto layout = DescribeSource(*file);
    if (!layout)
        return std::unexpected(layout.error());
    // The file may have been replaced since the driver read its bit count.
    if (layout->infoHeader.biBitCount != bitCount)
        return std::unexpected(ConversionError::UnsupportedHeader);

    std::array<std::uint8_t, colourTableSize> table{};
    if (bitCount == 8 && !file->ReadAt(headersSize, table))
        return std::unexpected(ConversionError::ReadFailed);

    workspace.sourcePixels.AssignForOverwrite(layout->pixelBytes);
    if (!file->ReadAt(layout->pixelOffset, workspace.sourcePixels.bytes())) {
        workspace.sourcePixels.Release();
        return std::unexpected(ConversionError::ReadFailed);
    }
    workspace.infoHeader = layout->infoHeader;
    if (bitCount == 8) {
        for (std::size_t i = 0; i < 256; ++i)
            workspace.palette256[i] = DecodeRgbQuad(std::span<const std::uint8_t>(table).subspan(i * 4).first<4>());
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
                              std::span<const RGBQUAD> palette)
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
    if (!ReplaceFileContent(outputPath, pieces))
        return std::unexpected(ConversionError::WriteFailed);
    return {};
}

}  // namespace

FileResult ReadBitmapHeaders(ConversionWorkspace& workspace, const std::string& path)
{
    auto file = InputFile::Open(path);
    if (!file)
        return std::unexpected(FromFault(file.error()));
    auto headers = ReadHeaders(*file);
    if (!headers)
        return std::unexpected(headers.error());
    workspace.infoHeader = headers->infoHeader;
    return {};
}

FileResult CheckSourceLimits(const std::string& path)
{
    auto file = InputFile::Open(path);
    if (!file)
        return std::unexpected(FromFault(file.error()));
    auto layout = DescribeSource(*file);
    if (!layout)
        return std::unexpected(layout.error());
    return {};
}

FileResult LoadTrueColourSource(ConversionWorkspace& workspace, const std::string& path)
{
    return LoadSource(workspace, path, 24);
}

FileResult LoadIndexedSource(ConversionWorkspace& workspace, const std::string& path)
{
    return LoadSource(workspace, path, 8);
}

FileResult WriteBitmap8(ConversionWorkspace& workspace, const std::string& outputPath)
{
    return WriteIndexedBitmap(workspace, outputPath, 8, workspace.palette256);
}

FileResult WriteBitmap4(ConversionWorkspace& workspace, const std::string& outputPath)
{
    return WriteIndexedBitmap(workspace, outputPath, 4, workspace.palette16);
}

}  // namespace pirokel
