// A literal, single-threaded rendering of the reduction rules: a linear palette
// search per pixel, the exchange loop, the per-pixel mapping walk. The engine's
// banded passes must give byte for byte what this gives.
#pragma once

#include "core/ConversionWorkspace.h"
#include "reduce/ReductionForm.h"

namespace pirokel::test {

void ReferenceExactPalette(ConversionWorkspace& w, ReductionForm form);
void ReferencePopularPalette(ConversionWorkspace& w, ReductionForm form);
void ReferenceMapToPalette(ConversionWorkspace& w, ReductionForm form);

}  // namespace pirokel::test
