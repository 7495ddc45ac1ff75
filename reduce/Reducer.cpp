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

void ReduceToPalette(ConversionWorkspace& workspace, const ReductionRequest& request, Reducer& reducer)
{
    const ReductionForm form = request.form;
    if (form != ReductionForm::TrueColourTo16) {
        CollectExactPalette(workspace, form, reducer.workers);
        // With no more colours than the palette takes, the exact pass's
        // palette and indices are the result.
        if (workspace.colourCount <= ExactPassLimit(form))
            return;
    }
    switch (request.palette) {
    case PalettePass::Histogram: {
        const HistogramHandover handover = BuildPopularPalette(workspace, form, reducer.workers, *reducer.firstPixels);
        switch (request.mapping) {
        case MappingPass::CachedNearest: MapToPalette(workspace, form, reducer.workers, handover); break;
        }
        break;
    }
    }
}

}  // namespace pirokel
