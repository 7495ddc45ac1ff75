// A source file opened once. Its first bytes are read and described at the
// open; the load takes the colour table and the pixels from the same open file
// by that description, so nothing another program does to the path in between
// (a rename over it, a removal) reaches the conversion; a rewrite in place is
// seen by the load, which reads the first bytes again. The bytes are read, or
// on Linux mapped (SourceDecoding.h decodes them); the rows of an uncompressed
// bottom-up source are then a view of the mapped file (see PixelBuffer.h).
#pragma once

#include "ConversionError.h"
#include "ConversionWorkspace.h"
#include "FileAccess.h"
#include "SourceBytes.h"
#include "SourceFormat.h"
#include "SourceLayout.h"

#include <algorithm>
#include <array>
#include <expected>
#include <span>
#include <string>

namespace pirokel {

class SourceFile {
public:
    // Fails only where the file cannot be opened or its first bytes read, or
    // they hold no info header; a source the loads refuse opens, and says why
    // in Layout().
    static std::expected<SourceFile, ConversionError> Open(const std::string& path);
    // As Open, but the first bytes decide what the file is: a picture of
    // another format opens as that format (Format()), and bytes that are
    // neither such a picture nor a BMP's sound info header fail as
    // UnrecognisedFormat. A head too short for an info header is a BMP's.
    static std::expected<SourceFile, ConversionError> OpenPicture(const std::string& path);

    // What the first bytes say the file is. Only a Bitmap has the info
    // header and the layout below; the others are read by ReadAllBytes.
    SourceFormat Format() const { return m_format; }
    // Every byte of a picture of another format, from the same open file.
    std::expected<SourceBytes, ConversionError> ReadAllBytes() { return SourceBytes::Read(m_file); }

    // The info header as the driver dispatches on it (ReadInfoHeader).
    const BITMAPINFOHEADER& InfoHeader() const { return m_infoHeader; }
    // Where and how the picture is stored, or why the loads refuse it.
    const std::expected<SourceLayout, ConversionError>& Layout() const { return m_layout; }

    // The source into the workspace: infoHeader (canonical), the colour table
    // of an 8-bit source into palette256 (all four bytes of every entry the
    // file holds) and the rows into sourcePixels. A refused source leaves
    // everything but sourcePixels (released) as it was. The file is closed
    // by the load: a source loads once.
    FileResult Load(ConversionWorkspace& workspace);

private:
    SourceFile(InputFile file, const BITMAPINFOHEADER& infoHeader, std::span<const std::uint8_t> head,
               std::expected<SourceLayout, ConversionError> layout)
        : m_file(std::move(file)), m_infoHeader(infoHeader), m_headSize(head.size()), m_layout(std::move(layout))
    {
        std::ranges::copy(head, m_head.begin());
    }
    SourceFile(InputFile file, SourceFormat format)
        : m_file(std::move(file)), m_format(format), m_infoHeader{}, m_layout(std::unexpected(ConversionError::UnrecognisedFormat))
    {
    }
    enum class Sniffing { BitmapOnly, ByContent };
    static std::expected<SourceFile, ConversionError> Open(const std::string& path, Sniffing sniffing);
    FileResult LoadFromTheOpenFile(ConversionWorkspace& workspace);
    FileResult DescribeAgainIfRewritten();
    FileResult LoadPixels(const SourceLayout& layout, PixelBuffer& pixels);

    InputFile m_file;
    SourceFormat m_format = SourceFormat::Bitmap;
    BITMAPINFOHEADER m_infoHeader;
    std::array<std::uint8_t, sourceHeadSize> m_head{};  // the first bytes as the open read them
    std::size_t m_headSize = 0;
    std::expected<SourceLayout, ConversionError> m_layout;
};

}  // namespace pirokel
