// Pictures as another decoder read them, committed beside the files they were
// read from (tests/data/make-reference-pixels.py writes them): binary PPM
// files whose comment line names the decoder and its version.
#pragma once

#include "tests/support/BmpBuilder.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace pirokel::test {

struct ReferencePixels {
    int width = 0;
    int height = 0;
    std::vector<Colour> colours;  // top row first
};

// None when the file is missing or is not such a PPM.
std::optional<ReferencePixels> ReadReferencePixels(const std::filesystem::path& ppm);

}  // namespace pirokel::test
