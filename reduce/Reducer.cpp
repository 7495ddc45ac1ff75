#include "Reducer.h"

#include "QualityMapping.h"
#include "QualityPalette.h"
#include "ReductionPathTraits.h"

namespace pirokel {
namespace {

// The most colours the exact pass collects before it reports overflow
// through colourCount.
int ExactPassLimit(ReductionForm form)
{
    return form == ReductionForm::IndexedTo16 ? 15 : 255;
}

// Maps the whole picture again, dithered, over a palette already chosen.
void Dither(ConversionWorkspace& workspace, ReductionForm form, MappingPass mapping, WorkerThreads& workers,
            const Palette& palette, PictureCells cells = {})
{
    if (mapping == MappingPass::ErrorDiffusion)
        MapWithErrorDiffusion(workspace, form, workers, palette, cells);
    else if (mapping == MappingPass::Ordered)
        MapWithOrderedDither(workspace, form, workers, palette, cells);
}

void ReduceToQualityPalette(ConversionWorkspace& workspace, const ReductionRequest& request, Reducer& reducer)
{
    const PaletteUse use = request.mapping == MappingPass::ErrorDiffusion ? PaletteUse::Diffused : PaletteUse::Nearest;
    std::vector<std::int32_t> cells;
    const Palette quality = BuildQualityPalette(workspace, request.form, reducer.workers, use, &cells);
    if (request.mapping == MappingPass::CachedNearest)
        MapToQualityPalette(workspace, request.form, reducer.workers, quality, cells);
    else
        Dither(workspace, request.form, request.mapping, reducer.workers, quality, cells);
    StoreColours(quality, TargetPalette(workspace, TraitsOf(request.form)));
}

}  // namespace

void ReduceToPalette(ConversionWorkspace& workspace, const ReductionRequest& request, Reducer& reducer, StoredRows* rows)
{
    const ReductionForm form = request.form;
    if (request.palette == PalettePass::Quality) {
        ReduceToQualityPalette(workspace, request, reducer);
        return;
    }
    if (form != ReductionForm::TrueColourTo16) {
        CollectExactPalette(workspace, form, reducer.workers);
        // With no more colours than the palette takes, the exact pass's
        // palette and indices are the result, dithered or not.
        if (workspace.colourCount <= ExactPassLimit(form))
            return;
    }
    const HistogramHandover handover = BuildPopularPalette(workspace, form, reducer.workers, *reducer.firstPixels);
    // The cached mapping also refines the winners to their first pixels'
    // colours: the palette that dithering then spreads the picture over.
    const bool lastPass = request.mapping == MappingPass::CachedNearest;
    MapToPalette(workspace, form, reducer.workers, handover, lastPass ? rows : nullptr);
    if (!lastPass)
        Dither(workspace, form, request.mapping, reducer.workers, PaletteOfEntries(TargetPalette(workspace, TraitsOf(form))));
}

}  // namespace pirokel
