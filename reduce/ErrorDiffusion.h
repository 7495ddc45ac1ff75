// The two walks of error diffusion, which give the same bytes: one band at a
// time, and up to eight bands side by side, a band in each 16-bit lane of the
// processor's vector registers. Each pixel waits for the error of the one
// before it, so one band keeps a core waiting on its chain; side by side, the
// bands' chains overlap and their arithmetic is done eight at once.
// The arithmetic they share is set out here; MapWithErrorDiffusion's file
// says what the diffusion does.
#pragma once

#include "CellNearest.h"
#include "SourcePixels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace pirokel {

// Rows are diffused in bands of a fixed height, each after the rows just
// below it, which give it its starting error.
inline constexpr std::int64_t diffusionBandRows = 256;
inline constexpr std::int64_t diffusionLeadRows = 16;

// At most a quarter of the full light a channel: what the clamp is for is a
// far colour's error, and a tighter one costs 16-colour photos their tone.
inline constexpr std::int32_t maximumDiffusedError = linearOne / 4;
// Seven eighths of an error are passed on, clamped; the error spread takes
// Floyd–Steinberg's sixteenths of that, each rounded towards zero.
constexpr std::int32_t Damp(std::int32_t error) { return std::clamp(error * 7 / 8, -maximumDiffusedError, maximumDiffusedError); }

// What both walks look up.
struct DiffusionTables {
    explicit DiffusionTables(const PaletteLookup& lookup);

    // The light of each entry's channels, blue first.
    std::array<std::array<std::uint16_t, 4>, 256> entryLight{};
    // Each channel byte's part of a colour's cell key (CellNearest::KeyOf),
    // blue first.
    std::array<std::array<std::uint32_t, 256>, 3> keys{};
};

// What a walk gives each row it diffused (not the lead rows): its stored
// row number and its palette indices.
using DiffusedRow = std::function<void(std::int64_t y, const std::uint8_t* indices)>;

struct DiffusionInputs {
    const SourceColours& source;
    const SourcePixels& pixels;
    const DiffusionTables& tables;
    CellNearest& nearest;
};

// Diffuses the bands (their numbers, counted from the stored first row) one
// after another.
void DiffuseBandByBand(const DiffusionInputs& inputs, std::span<const std::int64_t> bands, const DiffusedRow& store);

// Whether this processor has the vector registers DiffuseSideBySide needs.
bool SideBySideDiffusionAvailable();
inline constexpr std::int64_t sideBySideBands = 8;
// Diffuses the bands, at most sideBySideBands of them, side by side; only
// where SideBySideDiffusionAvailable().
void DiffuseSideBySide(const DiffusionInputs& inputs, std::span<const std::int64_t> bands, const DiffusedRow& store);

}  // namespace pirokel
