// A literal, single-threaded rendering of the reduction rules: a linear palette
// search per pixel, the exchange loop, the per-pixel mapping walk. The engine's
// banded passes must give byte for byte what this gives.
#pragma once

#include "core/ConversionWorkspace.h"
#include "reduce/ReductionForm.h"

#include <span>

namespace pirokel::test {

void ReferenceExactPalette(ConversionWorkspace& w, ReductionForm form);
// The exchange loop itself, over every record: position i takes every later
// record whose count is larger than what it holds, for i below winners.
void ReferenceExchangeSelection(std::span<HistogramBin> records, int winners);
void ReferencePopularPalette(ConversionWorkspace& w, ReductionForm form);
void ReferenceMapToPalette(ConversionWorkspace& w, ReductionForm form);
// The pass sequence of a form as the rules give it: the exact pass where the
// form has one, the popularity and mapping passes where it overflowed or has none.
void ReferenceReduceToPalette(ConversionWorkspace& w, ReductionForm form);

}  // namespace pirokel::test
