// ImageMagick as the other reader of the program's own outputs: where it is,
// and the pixels it reads from a written file. The sources of the public
// suite are never handed to it at run time: their pixels as a decoder read
// them are committed (tests/data/bmpsuite-reference), so an update of the
// decoder cannot change what the tests expect.
#pragma once

#include "tests/support/BmpBuilder.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace pirokel::test {

// The `convert` of Debian's ImageMagick package; none when it is not installed
// (or cannot be run).
std::optional<std::filesystem::path> FindImageMagick();

// Top row first, red, green, blue; empty when ImageMagick reads no picture.
// `raw` is a scratch file for its output.
std::vector<Colour> DecodeWithImageMagick(const std::filesystem::path& convert, const std::filesystem::path& bmp,
                                          const std::filesystem::path& raw);

}  // namespace pirokel::test
