// Reading sources into the workspace and writing the results. Every size taken
// from a file is checked against the file's own length before anything is
// allocated from it; a refused file leaves the workspace's palettes and pixel
// buffers as they were.
#pragma once

#include "ConversionError.h"
#include "ConversionWorkspace.h"

#include <expected>
#include <string>

namespace pirokel {

using FileResult = std::expected<void, ConversionError>;

class ReplacedFileRelease;  // ReplacedFileRelease.h

// What a source's first bytes say: the info header as the driver dispatches
// on it, and whether the loads take the file (CheckSourceLimits), both read in
// one go.
struct SourceHeaders {
    BITMAPINFOHEADER infoHeader;
    FileResult limits;
};
std::expected<SourceHeaders, ConversionError> ReadSourceHeaders(const std::string& path);

// Reads the file header (dropped) and the info header into infoHeader.
FileResult ReadBitmapHeaders(ConversionWorkspace& workspace, const std::string& path);

// Checks an 8-bit or true-colour source against what the loads accept,
// without loading it. The loads check again, since the file may change in
// between.
FileResult CheckSourceLimits(const std::string& path);

// Loads a true-colour source (16, 24 or 32 bits): headers into infoHeader,
// pixel rows into sourcePixels, both as the 24-bit file of the same picture
// would give them. The rows of an uncompressed bottom-up source are, on
// Linux, a view of the mapped file: see SourceReadWhole.
FileResult LoadTrueColourSource(ConversionWorkspace& workspace, const std::string& path);

// Loads an 8-bit source: headers, the colour table into palette256 (all four
// bytes of every entry the file holds), the pixel rows into sourcePixels (a
// view of the mapped file as for true colour).
FileResult LoadIndexedSource(ConversionWorkspace& workspace, const std::string& path);

// Whether every byte of the loaded source was there to be read. A mapped
// source that shrinks while it is converted reads as zeros where its bytes
// went missing; what the passes made of it is no picture to write.
FileResult SourceReadWhole(const ConversionWorkspace& workspace);

// Write the 8-bit file (palette256) or the 4-bit file (palette16) from
// outputPixels. The new file is written completely under a temporary name
// beside outputPath and then renamed over it, so a failed write leaves what
// stood at outputPath (the source itself, when overwriting) as it was. An
// outputPath equal to sourcePath is an overwrite (see FileReplacement.h). A
// file replaced is let go of by release where one is given.
FileResult WriteBitmap8(ConversionWorkspace& workspace, const std::string& outputPath,
                        ReplacedFileRelease* release = nullptr);
FileResult WriteBitmap4(ConversionWorkspace& workspace, const std::string& outputPath,
                        ReplacedFileRelease* release = nullptr);

}  // namespace pirokel
