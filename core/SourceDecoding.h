// Decoding a described source from bytes in memory: the colour table and the
// pixel rows, as the canonical file of the same picture holds them (bottom
// row first, 24-bit rows for 16 and 32 bits, run-length data expanded). The
// file wrapper (SourceFile.h) hands over the bytes it read or mapped; the fuzz
// target and the tests hand over bytes that were never a file.
#pragma once

#include "ConversionError.h"
#include "ConversionWorkspace.h"
#include "RunLength8.h"
#include "SourceLayout.h"

#include <cstdint>
#include <optional>
#include <span>

namespace pirokel {

// The layout.tableEntries entries of an 8-bit colour table (entrySize bytes
// each, from the table's first byte) into the front of palette; the entries
// past them keep what they held.
void DecodeColourTable(std::span<const std::uint8_t> table, const SourceLayout& layout, std::span<RGBQUAD, 256> palette);

// Uncompressed or masked stored rows into their places in the decoded
// bottom-up rows, a run of whole stored rows (layout.storedStride bytes each)
// at a time, so that a file can be read in pieces.
class StoredRowDecoder {
public:
    explicit StoredRowDecoder(const SourceLayout& layout);
    // stored: firstRow and the rows after it, as the file stores them.
    void Decode(std::span<const std::uint8_t> stored, std::uint64_t firstRow, std::span<std::uint8_t> rows) const;

private:
    const SourceLayout& m_layout;
    std::optional<MaskedRowConverter> m_converter;  // of masked rows
};

// Run-length data into pixels, sized and zeroed here.
FileResult DecodeRunLengthPixels(RunLengthInput& data, const SourceLayout& layout, PixelBuffer& pixels);

// An 8-bit picture names no entry past a short colour table.
FileResult CheckIndices(const PixelBuffer& pixels, const SourceLayout& layout);

// The whole stored pixel data (layout.pixelDataBytes bytes from where they
// start) into pixels.
FileResult DecodePixels(std::span<const std::uint8_t> pixelData, const SourceLayout& layout, PixelBuffer& pixels);

// A source held whole in memory into the workspace: infoHeader, the colour
// table into palette256 and the rows into sourcePixels. A refused source
// leaves everything but sourcePixels (released) as it was.
FileResult DecodeSource(std::span<const std::uint8_t> source, ConversionWorkspace& workspace);

}  // namespace pirokel
