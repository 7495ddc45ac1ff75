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

// Reads the file header (dropped) and the info header into infoHeader.
FileResult ReadBitmapHeaders(ConversionWorkspace& workspace, const std::string& path);

// Checks an 8-bit or true-colour source against what the loads accept,
// without loading it. The loads check again, since the file may change in
// between.
FileResult CheckSourceLimits(const std::string& path);

// Loads a true-colour source (16, 24 or 32 bits): headers into infoHeader,
// pixel rows into sourcePixels, both as the 24-bit file of the same picture
// would give them.
FileResult LoadTrueColourSource(ConversionWorkspace& workspace, const std::string& path);

// Loads an 8-bit source: headers, the colour table into palette256 (all four
// bytes of every entry the file holds), the pixel rows into sourcePixels.
FileResult LoadIndexedSource(ConversionWorkspace& workspace, const std::string& path);

// Write the 8-bit file (palette256) or the 4-bit file (palette16) from
// outputPixels. The new file is written completely under a temporary name
// beside outputPath and then renamed over it, so a failed write leaves what
// stood at outputPath (the source itself, when overwriting) as it was. An
// outputPath equal to sourcePath is an overwrite (see FileReplacement.h).
FileResult WriteBitmap8(ConversionWorkspace& workspace, const std::string& outputPath);
FileResult WriteBitmap4(ConversionWorkspace& workspace, const std::string& outputPath);

}  // namespace pirokel
