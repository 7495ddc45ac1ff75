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
    FileResult LoadFromTheOpenFile(ConversionWorkspace& workspace);
    FileResult DescribeAgainIfRewritten();
    FileResult LoadPixels(const SourceLayout& layout, PixelBuffer& pixels);

    InputFile m_file;
    BITMAPINFOHEADER m_infoHeader;
    std::array<std::uint8_t, sourceHeadSize> m_head{};  // the first bytes as the open read them
    std::size_t m_headSize = 0;
    std::expected<SourceLayout, ConversionError> m_layout;
};

}  // namespace pirokel
