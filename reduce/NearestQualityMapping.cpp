// The quality palette's mapping without dithering: exact colours keep their
// entry, every other pixel takes the entry nearest to its colour among its
// cell's candidates. Row bands side by side.
#include "QualityMapping.h"

#include "ReductionPathTraits.h"
#include "CellNearest.h"
#include "RowBands.h"
#include "SourceColours.h"

#include <array>
#include <vector>

namespace pirokel {

// An indexed source has its colours settled once per table index, a true-colour source once per
// pixel; both ways fill one row of byte indices, which StoreIndexRow then turns into the output
// row.
void MapToQualityPalette(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers,
                         const Palette& palette, PictureCells cells)
{
    const ReductionPathTraits traits = TraitsOf(form);
    const SourceColours source(workspace, form);
    const PaletteLookup lookup(palette);
    const std::int64_t width = source.Width(), height = source.Height();
    const std::int64_t outputStride = OutputStride(workspace, traits);
    workspace.outputPixels.AssignForOverwrite(static_cast<std::size_t>(outputStride * height));
    std::uint8_t* output = workspace.outputPixels.WritableData();

    std::array<std::uint8_t, 256> entryOfIndex{};
    // One slot for every value a byte can hold, so row[x] needs no range check below. For a
    // true-colour source the table stays zero and is not read.
    if (source.Indexed())
        for (int i = 0; i < 256; ++i) {
            const Colour& colour = source.TableColour(static_cast<std::uint8_t>(i));
            const int exact = lookup.ExactEntry(colour);
            // Entry 0 is a valid exact match, so only a negative result goes on to the nearest
            // search. At most 256 searches run here, however large the picture, and they use
            // lookup directly, not the cells.
            entryOfIndex[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(exact >= 0 ? exact : lookup.NearestEntry(LabOf(colour)));
        }

    CellNearest nearest(lookup);
    // Must come before the bands start, since they all share nearest.
    nearest.FillCells(cells, workers);
    ForEachRowBand(workers, height, RowBandCount(workers, width, height), [&](const RowBand& band) {
        // Each band has its own buffer, as bands run side by side. It holds one byte a pixel even
        // for packed output: width 5 fills 5 indices, which pack into 3 bytes.
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(width));
        for (std::int64_t y = band.firstRow; y < band.endRow; ++y) {
            const std::uint8_t* row = source.Row(y);
            if (source.Indexed()) {
                for (std::int64_t x = 0; x < width; ++x)
                    indices[static_cast<std::size_t>(x)] = entryOfIndex[row[x]];
            } else {
                for (std::int64_t x = 0; x < width; ++x) {
                    const Colour colour = source.At(row, x);
                    const int exact = lookup.ExactEntry(colour);
                    indices[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(exact >= 0 ? exact : nearest.Entry(colour));
                }
            }
            StoreIndexRow(output + y * outputStride, outputStride, indices.data(), width, traits.packedOutput);
        }
    });
}

}  // namespace pirokel
