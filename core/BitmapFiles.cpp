/*
 * Loads BMP sources into a ConversionWorkspace and writes its reduced picture as an 8-bit or 4-bit
 * BMP. A load opens the SourceFile, compares its kind with the one asked for and lets it fill the
 * workspace. A write encodes headers and colour table from the workspace, then passes them with
 * the output rows to ReplaceFileContent. Encoding turns the workspace's info header from the
 * source's into the output's, so code that still needs the loaded header must copy it first.
 */
#include "BitmapFiles.h"

#include "FileAccess.h"
#include "FileReplacement.h"
#include "StoredRows.h"

#include <array>
#include <cstdint>
#include <utility>

namespace pirokel {
namespace {

// Keeps a colour count only where it describes the table actually written;
// a count such as 252 from an 8-bit source would make other programs read the
// 16-entry table of a 4-bit output wrongly.
void FitColourCounts(BITMAPINFOHEADER& info, std::uint32_t tableEntries)
{
    // Zero is left alone, since in a BMP it already means the full table. A count of 256 survives
    // in an 8-bit output and becomes 0 in a 4-bit one.
    if (info.biClrUsed != 0 && info.biClrUsed != tableEntries)
        info.biClrUsed = 0;
    if (info.biClrImportant > tableEntries)
        info.biClrImportant = 0;
}

// The head is held in the result, but rows is only a view into workspace.outputPixels, which must
// stay alive and unchanged in size while the result is used. The palette length sets the pixel
// offset: 256 entries give 54 + 1024 = 1078, 16 entries give 54 + 64 = 118.
std::expected<EncodedBitmap, ConversionError> EncodeIndexedBitmap(ConversionWorkspace& workspace, std::uint16_t bitCount,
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
    // Must come before first() below, which requires that many bytes. The buffer may be larger
    // than the picture; only its leading bytes are written. On this failure the info header has
    // already been changed.
    if (workspace.outputPixels.size() < info.biSizeImage)
        return std::unexpected(ConversionError::WriteFailed);
    FitColourCounts(info, static_cast<std::uint32_t>(palette.size()));

    BITMAPFILEHEADER fileHeader;
    fileHeader.bfType = bitmapSignature;
    fileHeader.bfSize = info.biSizeImage + pixelOffset;
    fileHeader.bfOffBits = pixelOffset;

    EncodedBitmap encoded;
    const std::span<std::uint8_t> headSpan(encoded.head);
    EncodeFileHeader(fileHeader, headSpan.first<fileHeaderSize>());
    EncodeInfoHeader(info, headSpan.subspan<fileHeaderSize, infoHeaderSize>());
    for (std::size_t i = 0; i < palette.size(); ++i)
        EncodeRgbQuad(palette[i], headSpan.subspan(headersSize + i * rgbQuadSize).first<rgbQuadSize>());
    encoded.headSize = pixelOffset;
    encoded.rows = workspace.outputPixels.bytes().first(info.biSizeImage);
    return encoded;
}

// Encodes the file once the palette is final (at once without rows), then
// writes it.
FileResult WriteEncoded(ConversionWorkspace& workspace,
                        std::expected<EncodedBitmap, ConversionError> (*encode)(ConversionWorkspace&),
                        const std::string& outputPath, OutputPlace place, ReplacedFileRelease* release, StoredRows* rows)
{
    // A failed wait returns before the info header is changed or the output touched.
    if (rows != nullptr && !rows->WaitForBegin())
        return std::unexpected(ConversionError::WriteFailed);
    const std::expected<EncodedBitmap, ConversionError> encoded = encode(workspace);
    if (!encoded)
        return std::unexpected(encoded.error());
    // Both pieces are views, in file order, so encoded has to outlive the ReplaceFileContent call.
    const std::span<const std::uint8_t> pieces[] = {std::span(encoded->head).first(encoded->headSize), encoded->rows};
    // Written over its source, the picture replaces the only copy of itself:
    // it goes to the disk first, and a link named as the source stays a link.
    // Beside the source it can be made again, and whatever stands at its name,
    // a link included, gives way to it.
    FileReplacement replacement = place == OutputPlace::OverTheSource
        ? FileReplacement{PathOf(outputPath), Flush::BeforeRename, SymbolicLinkAtPath::ReplaceItsTarget, {}, release}
        : FileReplacement{PathOf(outputPath), Flush::Skip, SymbolicLinkAtPath::ReplaceTheLink, PathOf(workspace.sourcePath),
                          release};
    if (rows != nullptr) {
        const std::size_t headSize = encoded->headSize;
        // The count runs from the start of the file, while StoredRows counts row bytes alone, so
        // the head is subtracted: with a head of 1078, 5078 bytes wait for 4000 row bytes. Bytes
        // within the head need no wait, as it is encoded already.
        replacement.contentReady = [rows, headSize](std::size_t bytes) { return bytes <= headSize || rows->WaitFor(bytes - headSize); };
        replacement.contentWhole = [rows] { return rows->WaitForEnd(); };
    }
    // Here a true value means failure, the reverse of the std::expected results around it.
    if (ReplaceFileContent(replacement, pieces))
        return std::unexpected(ConversionError::WriteFailed);
    return {};
}

}  // namespace

// Copies the info header alone; when the open fails, the workspace keeps the header it had.
FileResult ReadBitmapHeaders(ConversionWorkspace& workspace, const std::string& path)
{
    const auto source = SourceFile::Open(path);
    if (!source)
        return std::unexpected(source.error());
    workspace.infoHeader = source->InfoHeader();
    return {};
}

// A file can open and still have no usable layout, so both errors are passed on. No pixels are
// loaded.
FileResult CheckSourceLimits(const std::string& path)
{
    const auto source = SourceFile::Open(path);
    if (!source)
        return std::unexpected(source.error());
    if (!source->Layout())
        return std::unexpected(source->Layout().error());
    return {};
}

namespace {

enum class SourceKind { TrueColour, Indexed };

FileResult LoadOpenedSource(ConversionWorkspace& workspace, const std::string& path, SourceKind kind)
{
    auto source = SourceFile::Open(path);
    if (!source)
        return std::unexpected(source.error());
    // A 24-bit file asked for as Indexed is refused here, before Load changes the workspace. A
    // layout that holds an error skips this comparison and goes on to Load.
    if (const auto& layout = source->Layout(); layout && IsTrueColourBitCount(layout->storedBitCount) != (kind == SourceKind::TrueColour))
        return std::unexpected(ConversionError::UnsupportedHeader);
    return source->Load(workspace);
}

// Wrapping the load lets one release cover each way it can fail: the open, the kind check and Load
// itself.
FileResult LoadSource(ConversionWorkspace& workspace, const std::string& path, SourceKind kind)
{
    const FileResult loaded = LoadOpenedSource(workspace, path, kind);
    // Whatever refused the source, the rows of the file before are not its.
    if (!loaded)
        workspace.sourcePixels.Release();
    return loaded;
}

}  // namespace

FileResult LoadTrueColourSource(ConversionWorkspace& workspace, const std::string& path)
{
    return LoadSource(workspace, path, SourceKind::TrueColour);
}

FileResult LoadIndexedSource(ConversionWorkspace& workspace, const std::string& path)
{
    return LoadSource(workspace, path, SourceKind::Indexed);
}

// The load functions above do not make this check themselves, so a caller that depends on complete
// rows has to ask separately.
FileResult SourceReadWhole(const ConversionWorkspace& workspace)
{
    if (!workspace.sourcePixels.ReadWhole())
        return std::unexpected(ConversionError::ReadFailed);
    return {};
}

std::expected<EncodedBitmap, ConversionError> EncodeBitmap8(ConversionWorkspace& workspace)
{
    return EncodeIndexedBitmap(workspace, 8, workspace.palette256);
}

std::expected<EncodedBitmap, ConversionError> EncodeBitmap4(ConversionWorkspace& workspace)
{
    return EncodeIndexedBitmap(workspace, 4, workspace.palette16);
}

// The encoder is passed as a function, not called here, because with rows given the palette may
// not be final until WriteEncoded has waited.
FileResult WriteBitmap8(ConversionWorkspace& workspace, const std::string& outputPath, OutputPlace place,
                        ReplacedFileRelease* release, StoredRows* rows)
{
    return WriteEncoded(workspace, EncodeBitmap8, outputPath, place, release, rows);
}

FileResult WriteBitmap4(ConversionWorkspace& workspace, const std::string& outputPath, OutputPlace place,
                        ReplacedFileRelease* release, StoredRows* rows)
{
    return WriteEncoded(workspace, EncodeBitmap4, outputPath, place, release, rows);
}

}  // namespace pirokel
