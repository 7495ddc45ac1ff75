// What one file's reduction runs: the path (its source and palette size), the
// pass that chooses the palette when the picture's colours do not fit, and
// the pass that maps the pixels to that palette. Every pass of one file gets
// the same request.
#pragma once

#include "ReductionForm.h"

namespace pirokel {

// The palette chosen by popularity: the most populated colour bins of a
// histogram (BuildPopularPalette).
enum class PalettePass { Histogram };

// Each pixel mapped by its bin, the bin decided once at its first pixel
// (MapToPalette).
enum class MappingPass { CachedNearest };

struct ReductionRequest {
    ReductionForm form = ReductionForm::TrueColourTo256;
    PalettePass palette = PalettePass::Histogram;
    MappingPass mapping = MappingPass::CachedNearest;
};

}  // namespace pirokel
