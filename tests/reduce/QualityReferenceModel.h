// A literal, single-threaded rendering of the quality modes: plain loops over
// the pixels in storage order, a search over every entry for each nearest
// colour, no caches and no bands. The engine's passes must give byte for byte
// what this gives. The fixed-point OKLab conversions are shared: they are the
// arithmetic the rules are stated in.
#pragma once

#include "core/ConversionWorkspace.h"
#include "reduce/QualityPalette.h"
#include "reduce/ReductionForm.h"

namespace pirokel::test {

enum class Dither { None, ErrorDiffusion, Ordered };

Palette ReferenceQualityPalette(const ConversionWorkspace& w, ReductionForm form, PaletteUse use);
// Writes outputPixels, mapping the source to palette.
void ReferenceQualityMapping(ConversionWorkspace& w, ReductionForm form, const Palette& palette, Dither dither);

}  // namespace pirokel::test
