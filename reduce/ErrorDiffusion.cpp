// Error diffusion: Floyd–Steinberg's weights (7, 3, 5, 1 sixteenths), rows
// walked in alternating directions so that the error does not drift one way.
// Three departures from the textbook keep flat art clean:
//   - a pixel whose colour is an entry takes it and passes on no error, and
//     the error that reached it stops there, so a flat fill, a UI background
//     or pixel art drawn in the palette's colours is left exactly alone;
//   - only seven eighths of an error is passed on, so that in a smooth area
//     the error dies out instead of building up into stray dots;
//   - the error a pixel passes on is clamped, so that one far colour cannot
//     flood its neighbours with saturated dots.
// The arithmetic is in 1/256 of a channel step, integer throughout.
#include "QualityMapping.h"

#include "FormTraits.h"
#include "PaletteLookup.h"
#include "SourceColours.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pirokel {
namespace {

constexpr std::int32_t unit = 256;            // one channel step
constexpr std::int32_t maximumError = 32 * unit;

constexpr std::int32_t Damp(std::int32_t error) { return std::clamp(error * 7 / 8, -maximumError, maximumError); }

}  // namespace

void MapWithErrorDiffusion(ConversionWorkspace& workspace, ReductionForm form, const Palette& palette)
{
    const FormTraits traits = TraitsOf(form);
    const SourceColours source(workspace, form);
    const PaletteLookup lookup(palette);
    CellNearest nearest(lookup);
    const std::int64_t width = source.Width(), height = source.Height();
    const std::int64_t outputStride = OutputStride(workspace, traits);
    workspace.outputPixels.AssignForOverwrite(static_cast<std::size_t>(outputStride * height));
    std::uint8_t* output = workspace.outputPixels.data();

    // Errors reaching the current and the next row, three channels a pixel,
    // with a pixel of margin on each side.
    const auto columns = static_cast<std::size_t>(width + 2);
    std::vector<std::int32_t> current(3 * columns, 0), next(3 * columns, 0);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width));
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* row = source.Row(y);
        const bool forward = y % 2 == 0;
        const std::int64_t step = forward ? 1 : -1;
        for (std::int64_t i = 0; i < width; ++i) {
            const std::int64_t x = forward ? i : width - 1 - i;
            const Colour colour = source.At(row, x);
            const auto here = static_cast<std::size_t>(3 * (x + 1));
            const int exact = lookup.ExactEntry(colour);
            if (exact >= 0) {
                indices[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(exact);
                continue;
            }
            const std::array<std::int32_t, 3> channel{colour.blue, colour.green, colour.red};
            std::array<std::int32_t, 3> target{};
            std::array<std::uint8_t, 3> level{};
            for (std::size_t c = 0; c < 3; ++c) {
                target[c] = std::clamp(channel[c] * unit + current[here + c], 0, 255 * unit);
                level[c] = static_cast<std::uint8_t>((target[c] + unit / 2) / unit);
            }
            const int entry = nearest.Entry({level[0], level[1], level[2]});
            indices[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(entry);
            const Colour& chosen = lookup.ColourOf(entry);
            const std::array<std::int32_t, 3> got{chosen.blue, chosen.green, chosen.red};
            const auto ahead = static_cast<std::size_t>(static_cast<std::int64_t>(here) + 3 * step);
            const auto behind = static_cast<std::size_t>(static_cast<std::int64_t>(here) - 3 * step);
            for (std::size_t c = 0; c < 3; ++c) {
                const std::int32_t error = Damp(target[c] - got[c] * unit);
                current[ahead + c] += error * 7 / 16;
                next[behind + c] += error * 3 / 16;
                next[here + c] += error * 5 / 16;
                next[ahead + c] += error / 16;
            }
        }
        StoreIndexRow(output + y * outputStride, outputStride, indices.data(), width, traits.packedOutput);
        std::swap(current, next);
        std::fill(next.begin(), next.end(), 0);
    }
}

}  // namespace pirokel
