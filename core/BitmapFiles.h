// Reading sources into the workspace by path, and writing the results. Every
// size taken from a file is checked against the file's own length before
// anything is allocated from it; a refused file leaves the workspace's
// palettes and pixel buffers as they were. The driver opens a source once
// (SourceFile.h); the loads by path below open it for one load.
#pragma once

#include "ConversionError.h"
#include "ConversionWorkspace.h"
#include "SourceFile.h"

#include <array>
#include <span>
#include <string>

namespace pirokel {

class ReplacedFileRelease;  // ReplacedFileRelease.h
class StoredRows;           // StoredRows.h

// Reads the file header (dropped) and the info header into infoHeader.
FileResult ReadBitmapHeaders(ConversionWorkspace& workspace, const std::string& path);

// Checks an 8-bit or true-colour source against what the loads accept,
// without loading it.
FileResult CheckSourceLimits(const std::string& path);

// Loads a true-colour source (16, 24 or 32 bits): headers into infoHeader,
// pixel rows into sourcePixels, both as the 24-bit file of the same picture
// would give them. The rows of an uncompressed bottom-up source are, on
// Linux, a view of the mapped file: see SourceReadWhole. A refused source
// leaves everything but sourcePixels (released) as it was; so does the
// 8-bit load.
FileResult LoadTrueColourSource(ConversionWorkspace& workspace, const std::string& path);

// Loads an 8-bit source: headers, the colour table into palette256 (all four
// bytes of every entry the file holds), the pixel rows into sourcePixels (a
// view of the mapped file as for true colour).
FileResult LoadIndexedSource(ConversionWorkspace& workspace, const std::string& path);

// Whether every byte of the loaded source was there to be read. A mapped
// source that shrinks while it is converted reads as zeros where its bytes
// went missing; what the passes made of it is no picture to write.
FileResult SourceReadWhole(const ConversionWorkspace& workspace);

// The 8-bit file (palette256) or the 4-bit file (palette16) of outputPixels,
// as the two pieces it is written in: the headers and the colour table, then
// the rows. Sets the four fields of infoHeader that the output changes.
struct EncodedBitmap {
    std::array<std::uint8_t, headersSize + 256 * rgbQuadSize> head{};
    std::size_t headSize = 0;
    std::span<const std::uint8_t> rows;
};
std::expected<EncodedBitmap, ConversionError> EncodeBitmap8(ConversionWorkspace& workspace);
std::expected<EncodedBitmap, ConversionError> EncodeBitmap4(ConversionWorkspace& workspace);

// Where an output goes: over its source (the colour count not appended to
// the name) or to a name of its own beside it.
enum class OutputPlace { BesideTheSource, OverTheSource };

// Write the 8-bit or the 4-bit file at outputPath. The new file is written
// completely under a temporary name beside outputPath and then renamed over
// it, so a failed write leaves what stood at outputPath (the source itself,
// when overwriting) as it was. A file replaced is let go of by release where
// one is given. Given rows, the reduction is still running on another
// thread: the header is encoded once its palette is final, the rows written
// as they become final, and the file put in place only if it succeeds. The
// reduction reads no field of infoHeader that the encoding sets.
FileResult WriteBitmap8(ConversionWorkspace& workspace, const std::string& outputPath,
                        OutputPlace place = OutputPlace::BesideTheSource, ReplacedFileRelease* release = nullptr,
                        StoredRows* rows = nullptr);
FileResult WriteBitmap4(ConversionWorkspace& workspace, const std::string& outputPath,
                        OutputPlace place = OutputPlace::BesideTheSource, ReplacedFileRelease* release = nullptr,
                        StoredRows* rows = nullptr);

}  // namespace pirokel
