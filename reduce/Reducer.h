// What the colour reduction keeps beside the workspace: the threads the passes
// split their row bands over, started once and kept for the run of the
// program, and the notes the popularity pass leaves for the mapping pass.
// Nothing in it carries over from one file to the next: the notes are written
// whole by the pass before the one that reads them.
#pragma once

#include "Passes.h"
#include "ReductionForm.h"
#include "WorkerThreads.h"

#include "core/ConversionWorkspace.h"

#include <memory>

namespace pirokel {

struct Reducer {
    WorkerThreads workers;
    // On the heap: at 64 KiB the notes would not fit a small stack.
    std::unique_ptr<BinFirstPixels> firstPixels = std::make_unique<BinFirstPixels>();
};

// Reduces the loaded source to the palette of form, leaving the palette and
// outputPixels for the writer: the exact pass (TrueColourTo16 has none), and,
// when its colours overflow the palette or there is no exact pass, the
// popularity and mapping passes.
void ReduceToPalette(ConversionWorkspace& workspace, ReductionForm form, Reducer& reducer);

}  // namespace pirokel
