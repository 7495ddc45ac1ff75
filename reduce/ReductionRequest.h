// What one file's reduction runs: the path (its source and palette size), the
// pass that chooses the palette when the picture's colours do not fit, and
// the pass that maps the pixels to that palette. Every pass of one file gets
// the same request. The first value of each is the design's conversion.
#pragma once

#include "ReductionForm.h"

namespace pirokel {

enum class PalettePass {
    // The palette chosen by popularity: the most populated colour bins of a
    // histogram (BuildPopularPalette).
    Histogram,
    // The quality palette (BuildQualityPalette), with an exact pass of its own
    // that also covers TrueColourTo16.
    Quality,
};

enum class MappingPass {
    // Each pixel mapped by its bin: with the histogram palette the bin decided
    // once at its first pixel (MapToPalette), with the quality palette the
    // entry nearest to the pixel's own colour (MapToQualityPalette).
    CachedNearest,
    // Damped error diffusion over the chosen palette (MapWithErrorDiffusion).
    ErrorDiffusion,
    // Ordered dithering over the chosen palette (MapWithOrderedDither).
    Ordered,
};

struct ReductionRequest {
    ReductionForm form = ReductionForm::TrueColourTo256;
    PalettePass palette = PalettePass::Histogram;
    MappingPass mapping = MappingPass::CachedNearest;

    // Whether the request is the design's conversion, whose passes alone the
    // palettes carried from file to file are made by.
    constexpr bool IsDesignsConversion() const
    {
        return palette == PalettePass::Histogram && mapping == MappingPass::CachedNearest;
    }
};

}  // namespace pirokel
