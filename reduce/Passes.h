// The colour-reduction passes. Each works on the workspace in place.
#pragma once

#include "ReductionForm.h"

#include "core/ConversionWorkspace.h"

namespace pirokel {

// Collects the distinct colours in the order first met, entry 0 counting as
// present from the start; sets colourCount (256 or 16 on overflow).
// TrueColourTo256 and IndexedTo16 only.
void CollectExactPalette(ConversionWorkspace& workspace, ReductionForm form);

// Counts the colour bins and puts the most populated first, as the exchange
// selection leaves them; writes corner colours into the target palette.
void BuildPopularPalette(ConversionWorkspace& workspace, ReductionForm form);

// Maps every pixel to the palette BuildPopularPalette just chose, refining
// winners to the exact colour of their first pixel and caching a nearest entry
// for every other bin.
void MapToPalette(ConversionWorkspace& workspace, ReductionForm form);

}  // namespace pirokel
