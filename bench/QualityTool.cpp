// Converts one BMP file in a quality mode, for bench/quality/measure.py and
// docs/make-quality-modes.sh, and says how long the conversion took:
//
//     pirokel_quality_tool SOURCE OUTPUT COLOURS PALETTE DITHER [PARTS]
//
// COLOURS is 256 or 16, PALETTE design or quality, DITHER none, diffusion or
// ordered; PARTS caps the threads (0: one a core). The design's palette with
// no dithering is the design's conversion. The passes are the program's own
// (ReduceToPalette), so its bytes are the program's for the same settings.
#include "core/BitmapFiles.h"
#include "core/SourceFile.h"
#include "reduce/ReductionPathTraits.h"
#include "reduce/Reducer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    using namespace pirokel;
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s SOURCE OUTPUT 256|16 design|quality none|diffusion|ordered [PARTS]\n", argv[0]);
        return 2;
    }
    const std::string sourcePath = argv[1], outputPath = argv[2], paletteMode = argv[4], dither = argv[5];
    const int colours = std::atoi(argv[3]);
    const auto start = std::chrono::steady_clock::now();
    auto workspace = std::make_unique<ConversionWorkspace>();
    Reducer reducer(argc > 6 ? std::atoi(argv[6]) : 0);

    auto source = SourceFile::Open(sourcePath);
    if (!source) {
        std::fprintf(stderr, "cannot read %s\n", sourcePath.c_str());
        return 1;
    }
    const bool indexed = source->InfoHeader().biBitCount == 8;
    if (indexed && colours != 16) {
        std::fprintf(stderr, "an 8-bit source converts to 16 colours only\n");
        return 2;
    }
    const FileResult loaded = source->Load(*workspace);
    if (!loaded) {
        std::fprintf(stderr, "cannot load %s\n", sourcePath.c_str());
        return 1;
    }
    const ReductionForm form = indexed ? ReductionForm::IndexedTo16
                               : colours == 16 ? ReductionForm::TrueColourTo16
                                               : ReductionForm::TrueColourTo256;
    const ReductionPathTraits traits = TraitsOf(form);
    const auto loadedAt = std::chrono::steady_clock::now();

    const ReductionRequest request{
        .form = form,
        .palette = paletteMode == "quality" ? PalettePass::Quality : PalettePass::Histogram,
        .mapping = dither == "diffusion" ? MappingPass::ErrorDiffusion
            : dither == "ordered"        ? MappingPass::Ordered
                                         : MappingPass::CachedNearest,
    };
    ReduceToPalette(*workspace, request, reducer);
    const auto reducedAt = std::chrono::steady_clock::now();

    const FileResult written = traits.paletteSize == 256 ? WriteBitmap8(*workspace, outputPath) : WriteBitmap4(*workspace, outputPath);
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", outputPath.c_str());
        return 1;
    }
    const auto end = std::chrono::steady_clock::now();
    auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    std::printf("load %.4f reduce %.4f write %.4f total %.4f\n", seconds(start, loadedAt), seconds(loadedAt, reducedAt),
                seconds(reducedAt, end), seconds(start, end));
    return 0;
}
