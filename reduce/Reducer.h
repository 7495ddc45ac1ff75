// What the colour reduction keeps beside the workspace: the threads the passes
// split their row bands over, started once and kept for the run of the
// program, and the notes the popularity pass leaves for the mapping pass.
// Nothing in it carries over from one file to the next: the notes are written
// whole by the pass before the one that reads them.
#pragma once

#include "Passes.h"
#include "ReductionRequest.h"
#include "WorkerThreads.h"

#include "core/ConversionWorkspace.h"

#include <memory>

namespace pirokel {

struct Reducer {
    // At most maximumParts parts a pass (0: one a core).
    explicit Reducer(int maximumParts = 0) : workers(maximumParts) {}

    WorkerThreads workers;
    // On the heap: at 64 KiB the notes would not fit a small stack.
    std::unique_ptr<BinFirstPixels> firstPixels = std::make_unique<BinFirstPixels>();
};

// Reduces the loaded source to the palette of the request's form, leaving the
// palette and outputPixels for the writer. With the histogram palette: the
// exact pass (TrueColourTo16 has none), and, when its colours overflow the
// palette or there is no exact pass, the popularity palette and its cached
// mapping, mapped again with dithering when the request asks for it. With
// the quality palette: that palette (whose own exact pass keeps a picture's
// colours that fit) and the request's mapping over it. Given rows, the
// cached mapping, when it is the last pass, tells them when the palette is
// final and how far its rows are stored, for a writer on another thread; no
// other pass tells them anything, and the caller ends them.
void ReduceToPalette(ConversionWorkspace& workspace, const ReductionRequest& request, Reducer& reducer,
                     StoredRows* rows = nullptr);

}  // namespace pirokel
