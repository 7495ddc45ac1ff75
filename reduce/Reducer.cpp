#include "Reducer.h"

namespace pirokel {
namespace {

// The most colours the exact pass collects before it reports overflow
// through colourCount.
int ExactPassLimit(ReductionForm form)
{
    return form == ReductionForm::IndexedTo16 ? 15 : 255;
}

}  // namespace

void ReduceToPalette(ConversionWorkspace& workspace, ReductionForm form, Reducer& reducer)
{
    if (form != ReductionForm::TrueColourTo16) {
        CollectExactPalette(workspace, form, reducer.workers);
        // With no more colours than the palette takes, the exact pass's
        // palette and indices are the result.
        if (workspace.colourCount <= ExactPassLimit(form))
            return;
    }
    BuildPopularPalette(workspace, form, reducer.workers, *reducer.firstPixels);
    MapToPalette(workspace, form, reducer.workers, *reducer.firstPixels);
}

}  // namespace pirokel
