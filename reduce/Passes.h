// The colour-reduction passes. Each works on the workspace in place and splits
// its rows over the given threads. ReduceToPalette (Reducer.h) runs them as a
// request names them; the tests also call them one by one.
#pragma once

#include "BinStates.h"
#include "ReductionForm.h"
#include "WorkerThreads.h"

#include "core/ConversionWorkspace.h"
#include "core/StoredRows.h"

namespace pirokel {

// Collects the distinct colours in the order first met, entry 0 counting as
// present from the start; sets colourCount (256 or 16 on overflow).
// TrueColourTo256 and IndexedTo16 only.
void CollectExactPalette(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers);

// The histogram palette: counts the colour bins and puts the most populated
// first, as the exchange selection leaves them; writes corner colours into the
// target palette, and the first pixel of every bin met, and the order they
// were met in, into firstPixels. Hands over every bin undecided, a winner or
// a loser.
HistogramHandover BuildPopularPalette(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers,
                                      BinFirstPixels& firstPixels);

// The cached-nearest mapping: maps every pixel to the palette that
// BuildPopularPalette just chose, given what it handed over: refines winners
// to the exact colour of their first pixel and caches a nearest entry for
// every other bin, leaving each bin met decided. Given rows, tells them when
// the palette is final and how far the rows are stored (StoredRows.h).
void MapToPalette(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers,
                  HistogramHandover handover, StoredRows* rows = nullptr);

}  // namespace pirokel
