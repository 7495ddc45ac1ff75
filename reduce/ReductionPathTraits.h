// What distinguishes the three reduction paths: bin width, palette, source.
#pragma once

#include "ReductionForm.h"

#include "core/BitmapRecords.h"
#include "core/ConversionWorkspace.h"

#include <cstdint>
#include <span>

namespace pirokel {

struct ReductionPathTraits {
    int binCount;            // N: 4096 or 512
    int paletteSize;         // P: 256 or 16
    int keyBits;             // the top bits of each channel in a bin key: 4 or 3
    bool indexedSource;      // pixels are indices into palette256
    bool packedOutput;       // two pixels a byte
};

constexpr ReductionPathTraits TraitsOf(ReductionForm form)
{
    switch (form) {
    case ReductionForm::TrueColourTo256:
        return {.binCount = 4096, .paletteSize = 256, .keyBits = 4, .indexedSource = false, .packedOutput = false};
    case ReductionForm::TrueColourTo16:
        return {.binCount = 512, .paletteSize = 16, .keyBits = 3, .indexedSource = false, .packedOutput = true};
    case ReductionForm::IndexedTo16:
        return {.binCount = 512, .paletteSize = 16, .keyBits = 3, .indexedSource = true, .packedOutput = true};
    }
    return TraitsOf(ReductionForm::TrueColourTo256);
}

// Bin key of a colour: the top keyBits bits of red, green and blue, red's
// highest. The walks call it with the form's keyBits fixed.
constexpr int BinKey(int keyBits, std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    const int shift = 8 - keyBits;
    return (red >> shift) << (2 * keyBits) | (green >> shift) << keyBits | blue >> shift;
}

// A bin's corner colour: its lowest colour, each channel's kept bits moved
// back to the top of the byte. rgbReserved is not part of it.
constexpr RGBQUAD CornerColour(const ReductionPathTraits& traits, int key)
{
    const int shift = 8 - traits.keyBits;
    const int channel = (1 << traits.keyBits) - 1;
    return {static_cast<std::uint8_t>((key & channel) << shift),
            static_cast<std::uint8_t>((key >> traits.keyBits & channel) << shift),
            static_cast<std::uint8_t>((key >> 2 * traits.keyBits & channel) << shift), 0};
}

inline std::span<RGBQUAD> TargetPalette(ConversionWorkspace& workspace, const ReductionPathTraits& traits)
{
    if (traits.paletteSize == 256)
        return workspace.palette256;
    return workspace.palette16;
}

inline std::int64_t SourceStride(const ConversionWorkspace& workspace, const ReductionPathTraits& traits)
{
    const std::int64_t width = workspace.infoHeader.biWidth;
    return traits.indexedSource ? IndexedStride(width) : TrueColourStride(width);
}

inline std::int64_t OutputStride(const ConversionWorkspace& workspace, const ReductionPathTraits& traits)
{
    const std::int64_t width = workspace.infoHeader.biWidth;
    return traits.packedOutput ? PackedStride(width) : IndexedStride(width);
}

// Writes only the colour bytes; rgbReserved keeps what the entry held.
inline void SetColour(RGBQUAD& entry, std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    entry.rgbBlue = blue;
    entry.rgbGreen = green;
    entry.rgbRed = red;
}

inline bool SameColour(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

}  // namespace pirokel
