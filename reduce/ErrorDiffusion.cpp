// Error diffusion: Floyd–Steinberg's weights (7, 3, 5, 1 sixteenths), rows
// walked in alternating directions so that the error does not drift one way.
// The error is carried in linear light, where mixing pixels mixes their
// light: carried in sRGB bytes it misjudges the tone a mix of two far
// entries gives (by much at 16 colours).
// Three departures from the textbook keep flat art clean:
//   - a pixel whose colour is an entry takes it and passes on no error, and
//     the error that reached it stops there, so a flat fill, a UI background
//     or pixel art drawn in the palette's colours is left exactly alone;
//   - only seven eighths of an error is passed on, so that in a smooth area
//     the error dies out instead of building up into stray dots;
//   - the error a pixel passes on is clamped, so that one far colour cannot
//     flood its neighbours with saturated dots.
// The rows are diffused in bands of a fixed height, so that the bands can be
// worked on side by side and the result is the same with any number of
// threads and either walk (ErrorDiffusion.h). A band does not start from no error: the diffusion runs over the
// rows just below it first (their indices are not kept), and since every
// step damps the error, what it leaves is all but what the full walk would
// have brought, so no seam shows. The arithmetic is in integer units of
// light (LinearOf), throughout.
#include "QualityMapping.h"

#include "ErrorDiffusion.h"
#include "ReductionPathTraits.h"
#include "RowBands.h"

#include <vector>

namespace pirokel {

DiffusionTables::DiffusionTables(const PaletteLookup& lookup)
{
    for (int entry = 0; entry < lookup.Size(); ++entry) {
        const Colour& colour = lookup.ColourOf(entry);
        entryLight[static_cast<std::size_t>(entry)] = {static_cast<std::uint16_t>(LinearOf(colour.blue)),
                                                       static_cast<std::uint16_t>(LinearOf(colour.green)),
                                                       static_cast<std::uint16_t>(LinearOf(colour.red)), 0};
    }
    for (int i = 0; i < 256; ++i) {
        const auto byte = static_cast<std::uint8_t>(i);
        keys[0][byte] = CellNearest::KeyOf({byte, 0, 0});
        keys[1][byte] = CellNearest::KeyOf({0, byte, 0});
        keys[2][byte] = CellNearest::KeyOf({0, 0, byte});
    }
}

namespace {

// The errors reaching a pixel, blue first, and a fourth that stays zero: the
// compiler spreads an error over the next row four channels at once where
// the processor can.
using Errors = std::int32_t __attribute__((vector_size(16)));

class OneBand {
public:
    explicit OneBand(const DiffusionInputs& inputs)
        : m_source(inputs.source), m_pixels(inputs.pixels), m_tables(inputs.tables), m_nearest(inputs.nearest),
          m_current(static_cast<std::size_t>(m_source.Width() + 2)), m_next(m_current.size())
    {
    }

    // Diffuses rows first..end-1 (stored order) after the lead rows below
    // first.
    void Band(std::int64_t first, std::int64_t end, const DiffusedRow& store)
    {
        std::fill(m_current.begin(), m_current.end(), Errors{});
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(m_source.Width()));
        for (std::int64_t y = std::max<std::int64_t>(0, first - diffusionLeadRows); y < end; ++y) {
            const bool forward = y % 2 == 0;
            if (m_source.Indexed())
                forward ? Row<1, true>(y, indices.data()) : Row<-1, true>(y, indices.data());
            else
                forward ? Row<1, false>(y, indices.data()) : Row<-1, false>(y, indices.data());
            if (y >= first)
                store(y, indices.data());
            std::swap(m_current, m_next);
        }
    }

private:
    // One row, walked left to right (step 1) or right to left (-1). Each
    // pixel sets the error of the next row's column ahead of it, which no
    // pixel before reached, and adds to the two others. The walk is the
    // chain each pixel waits on, so the source's form is settled outside it
    // and its colours stay in registers.
    template <std::int64_t step, bool indexed>
    void Row(std::int64_t y, std::uint8_t* indices)
    {
        const std::int64_t width = m_source.Width();
        const std::uint8_t* row = m_source.Row(y);
        const std::int64_t start = step > 0 ? 0 : width - 1, end = step > 0 ? width : -1;
        // Errors by column, with a column of margin on each side.
        const Errors* current = m_current.data() + 1;
        Errors* next = m_next.data() + 1;
        next[start - step] = next[start] = Errors{};
        // The error the pixel before passes on along the row, carried here
        // rather than through current, since each pixel waits for it.
        std::int32_t carriedBlue = 0, carriedGreen = 0, carriedRed = 0;
        for (std::int64_t x = start; x != end; x += step) {
            const auto [colour, exact] = m_pixels.At<indexed>(row, x);
            if (exact >= 0) {
                indices[x] = static_cast<std::uint8_t>(exact);
                carriedBlue = carriedGreen = carriedRed = 0;
                next[x + step] = Errors{};
                continue;
            }
            const Errors reaching = current[x];
            const std::int32_t blue = std::clamp(LinearOf(colour.blue) + reaching[0] + carriedBlue, 0, linearOne);
            const std::int32_t green = std::clamp(LinearOf(colour.green) + reaching[1] + carriedGreen, 0, linearOne);
            const std::int32_t red = std::clamp(LinearOf(colour.red) + reaching[2] + carriedRed, 0, linearOne);
            const std::uint32_t key = m_tables.keys[0][ChannelOfLight(static_cast<std::uint32_t>(blue))] +
                                      m_tables.keys[1][ChannelOfLight(static_cast<std::uint32_t>(green))] +
                                      m_tables.keys[2][ChannelOfLight(static_cast<std::uint32_t>(red))];
            const int entry = m_nearest.EntryOfKey(key);
            indices[x] = static_cast<std::uint8_t>(entry);
            const std::array<std::uint16_t, 4>& got = m_tables.entryLight[static_cast<std::size_t>(entry)];
            const Errors spread{Damp(blue - got[0]), Damp(green - got[1]), Damp(red - got[2]), 0};
            carriedBlue = spread[0] * 7 / 16;
            carriedGreen = spread[1] * 7 / 16;
            carriedRed = spread[2] * 7 / 16;
            next[x - step] += (spread + spread + spread) / 16;
            next[x] += ((spread << 2) + spread) / 16;
            next[x + step] = spread / 16;
        }
    }

    const SourceColours& m_source;
    const SourcePixels& m_pixels;
    const DiffusionTables& m_tables;
    CellNearest& m_nearest;
    // Errors reaching the current and the next row.
    std::vector<Errors> m_current, m_next;
};

}  // namespace

void DiffuseBandByBand(const DiffusionInputs& inputs, std::span<const std::int64_t> bands, const DiffusedRow& store)
{
    OneBand walk(inputs);
    const std::int64_t height = inputs.source.Height();
    for (const std::int64_t band : bands)
        walk.Band(band * diffusionBandRows, std::min(height, (band + 1) * diffusionBandRows), store);
}

void MapWithErrorDiffusion(ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers, const Palette& palette,
                           PictureCells cells, DiffusionWalk walk)
{
    const ReductionPathTraits traits = TraitsOf(form);
    const SourceColours source(workspace, form);
    const PaletteLookup lookup(palette);
    const std::int64_t width = source.Width(), height = source.Height();
    const std::int64_t outputStride = OutputStride(workspace, traits);
    workspace.outputPixels.AssignForOverwrite(static_cast<std::size_t>(outputStride * height));
    std::uint8_t* output = workspace.outputPixels.WritableData();

    const SourcePixels pixels(source, lookup);
    const DiffusionTables tables(lookup);
    CellNearest nearest(lookup);
    nearest.FillCells(cells, workers);
    const DiffusionInputs inputs{source, pixels, tables, nearest};
    const DiffusedRow store = [&](std::int64_t y, const std::uint8_t* indices) {
        StoreIndexRow(output + y * outputStride, outputStride, indices, width, traits.packedOutput);
    };
    const bool sideBySide = walk != DiffusionWalk::BandByBand && SideBySideDiffusionAvailable();

    // Each thread takes every parts-th band, so that the threads' shares of
    // a picture are alike, side by side in groups as even as can be. Two
    // bands gain nothing from it (measured on the 12 MP photo), and one
    // loses, so fewer than three are walked one by one.
    const std::int64_t bandCount = (height + diffusionBandRows - 1) / diffusionBandRows;
    const int parts = static_cast<int>(std::min<std::int64_t>(RowBandCount(workers, width, height), std::max<std::int64_t>(bandCount, 1)));
    workers.Run(parts, [&](int part) {
        std::vector<std::int64_t> bands;
        for (std::int64_t band = part; band < bandCount; band += parts)
            bands.push_back(band);
        const auto count = static_cast<std::int64_t>(bands.size());
        if (!sideBySide || (walk == DiffusionWalk::Fastest && count < 3)) {
            DiffuseBandByBand(inputs, bands, store);
            return;
        }
        const std::int64_t groups = (count + sideBySideBands - 1) / sideBySideBands;
        for (std::int64_t group = 0; group < groups; ++group) {
            const std::int64_t first = count * group / groups, end = count * (group + 1) / groups;
            DiffuseSideBySide(inputs, std::span(bands).subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first)), store);
        }
    });
}

}  // namespace pirokel
