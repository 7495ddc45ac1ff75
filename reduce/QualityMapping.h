// The mappings of the quality modes: from the loaded source to palette
// indices in outputPixels (8-bit rows for 256 colours, packed 4-bit rows for
// 16), for a palette chosen beforehand. A pixel whose colour is an entry
// keeps that entry in all three, so a picture whose colours fit comes out
// exactly and a picture drawn in the palette's colours is left as it is.
// Nothing else of the workspace is written.
#pragma once

#include "QualityPalette.h"
#include "ReductionForm.h"
#include "WorkerThreads.h"

#include "core/ConversionWorkspace.h"

#include <cstdint>
#include <span>

namespace pirokel {

// The cells of 6 bits a channel (QualityBinOf) that a picture's colours lie
// in, as the quality palette met them. A mapping given them fills their
// nearest entries first, every thread taking a share, before it walks the
// rows: only sooner, the result is the same without them.
using PictureCells = std::span<const std::int32_t>;

// Every other pixel takes the entry nearest in OKLab to its colour (for
// true colour, among the candidates of its cell of 6 bits a channel: see
// CellNearest).
void MapToQualityPalette(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers,
                         const Palette& palette, PictureCells cells = {});

// Damped, serpentine Floyd–Steinberg error diffusion in linear light with
// any palette (the design's as well), in row bands of a fixed height. Its
// two walks give the same bytes; walk names one for the tests that hold
// them against each other, and otherwise the fastest is taken.
enum class DiffusionWalk { Fastest, BandByBand, SideBySide };
void MapWithErrorDiffusion(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers,
                           const Palette& palette, PictureCells cells = {}, DiffusionWalk walk = DiffusionWalk::Fastest);

// 8×8 Bayer ordered dithering with any palette: each pixel's result depends
// only on its position and colour.
void MapWithOrderedDither(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers,
                          const Palette& palette, PictureCells cells = {});

}  // namespace pirokel
