// What distinguishes the three reduction forms: bin width, palette, source.
#pragma once

#include "ReductionForm.h"

#include "core/BitmapRecords.h"
#include "core/ConversionWorkspace.h"

#include <cstdint>
#include <span>

namespace pirokel {

struct FormTraits {
    int binCount;            // N: 4096 or 512
    int paletteSize;         // P: 256 or 16
    std::uint8_t mask;       // channel mask: 0xF0 or 0xE0
    bool indexedSource;      // pixels are indices into palette256
    bool packedOutput;       // two pixels a byte
};

constexpr FormTraits TraitsOf(ReductionForm form)
{
    switch (form) {
    case ReductionForm::TrueColourTo256: return {4096, 256, 0xF0, false, false};
    case ReductionForm::TrueColourTo16: return {512, 16, 0xE0, false, true};
    case ReductionForm::IndexedTo16: return {512, 16, 0xE0, true, true};
    }
    return {4096, 256, 0xF0, false, false};
}

// Bin key of a colour: the top bits of red, green and blue.
constexpr int BinKey(const FormTraits& traits, std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    if (traits.paletteSize == 256)
        return (red >> 4) << 8 | (green >> 4) << 4 | blue >> 4;
    return (red >> 5) << 6 | (green >> 5) << 3 | blue >> 5;
}

// A bin's corner colour: its lowest colour, each channel's kept bits moved
// back to the top of the byte. rgbReserved is not part of it.
constexpr RGBQUAD CornerColour(const FormTraits& traits, int key)
{
    if (traits.paletteSize == 256)
        return {static_cast<std::uint8_t>((key & 0x00F) * 16), static_cast<std::uint8_t>(key & 0x0F0),
                static_cast<std::uint8_t>((key & 0xF00) / 16), 0};
    return {static_cast<std::uint8_t>((key & 7) * 32), static_cast<std::uint8_t>((key & 0x38) * 4),
            static_cast<std::uint8_t>((key & 0x1C0) / 2), 0};
}

inline std::span<RGBQUAD> TargetPalette(ConversionWorkspace& workspace, const FormTraits& traits)
{
    if (traits.paletteSize == 256)
        return workspace.palette256;
    return workspace.palette16;
}

inline std::int64_t SourceStride(const ConversionWorkspace& workspace, const FormTraits& traits)
{
    const std::int64_t width = workspace.infoHeader.biWidth;
    return traits.indexedSource ? IndexedStride(width) : TrueColourStride(width);
}

inline std::int64_t OutputStride(const ConversionWorkspace& workspace, const FormTraits& traits)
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
