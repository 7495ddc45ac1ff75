/*
 * Reduces a picture to 256 or 16 colours, reading and writing everything in a ConversionWorkspace.
 * Distinct colours each get an entry while they fit; otherwise colours are grouped by their high
 * bits, the most frequent groups win entries and each pixel is mapped to one. The popularity pass
 * hands its result to the mapping pass through binSlot and the palette, so both must run in that
 * order with the same form. Mapping changes both as it walks, which makes pixel order part of the
 * result.
 */
#include "ReferenceModel.h"

#include <utility>

namespace pirokel::test {
namespace {

// n counts the histogram keys, p the palette entries, and mask keeps the channel bits that enter a
// key. With indexed set, source pixels are indices into palette256; with packed set, two output
// pixels share a byte.
struct Form {
    int n, p;
    int mask;
    bool indexed, packed;
};

Form Of(ReductionForm form)
{
    switch (form) {
    case ReductionForm::TrueColourTo256: return {4096, 256, 0xF0, false, false};
    case ReductionForm::TrueColourTo16: return {512, 16, 0xE0, false, true};
    case ReductionForm::IndexedTo16: return {512, 16, 0xE0, true, true};
    }
    return {};
}

// The indexed form reads its colours from palette256 and fills palette16, so building the result
// leaves the source colours intact.
RGBQUAD* Palette(ConversionWorkspace& w, const Form& f) { return f.p == 256 ? w.palette256.data() : w.palette16.data(); }

void PixelColour(ConversionWorkspace& w, const Form& f, long y, long x, int& b, int& g, int& r)
{
    const long width = w.infoHeader.biWidth;
    if (f.indexed) {
        const RGBQUAD& q = w.palette256[w.sourcePixels[static_cast<std::size_t>(y * IndexedStride(width) + x)]];
        b = q.rgbBlue, g = q.rgbGreen, r = q.rgbRed;
    } else {
        const std::size_t at = static_cast<std::size_t>(y * TrueColourStride(width) + 3 * x);
        b = w.sourcePixels[at], g = w.sourcePixels[at + 1], r = w.sourcePixels[at + 2];
    }
}

// The records of the histogram and the slots, numbered as the rules number them.
HistogramBin& Bin(ConversionWorkspace& w, int k) { return w.histogram[static_cast<std::size_t>(k)]; }
std::int16_t& Slot(ConversionWorkspace& w, int key) { return w.binSlot[static_cast<std::size_t>(key)]; }

// Packs the kept bits with red on top and blue lowest, giving 0 to n - 1. For r = 0x12, g = 0x34,
// b = 0x56 the key is 0x100 + 0x30 + 0x5 = 0x135 with 256 entries, and 0 + 8 + 2 = 10 with 16.
int Key(const Form& f, int b, int g, int r)
{
    const int bm = b & f.mask, gm = g & f.mask, rm = r & f.mask;
    return f.p == 256 ? rm * 16 + gm + bm / 16 : rm * 2 + gm / 4 + bm / 32;
}

void Store(ConversionWorkspace& w, const Form& f, long y, long x, int d)
{
    const long width = w.infoHeader.biWidth;
    if (f.packed) {
        std::uint8_t& byte = w.outputPixels.WritableData()[static_cast<std::size_t>(y * PackedStride(width) + x / 2)];
        // The even pixel sets the whole byte, clearing the half the odd one adds to, so rows must
        // be stored left to right with d below 16: 5 then 9 gives 0x50, then 0x59.
        if (x % 2 == 0)
            byte = static_cast<std::uint8_t>(d * 16);
        else
            byte = static_cast<std::uint8_t>(byte + d);
    } else {
        w.outputPixels.WritableData()[static_cast<std::size_t>(y * IndexedStride(width) + x)] = static_cast<std::uint8_t>(d);
    }
}

void FreshOutput(ConversionWorkspace& w, const Form& f)
{
    const long width = w.infoHeader.biWidth;
    const long stride = f.packed ? PackedStride(width) : IndexedStride(width);
    w.outputPixels.AssignZeroed(static_cast<std::size_t>(stride * w.infoHeader.biHeight));
}

}  // namespace

// Entries are handed out from 1 in order of first appearance. Entry 0 is searched but not written,
// so a pixel matching what it already holds is stored as 0 and not counted.
void ReferenceExactPalette(ConversionWorkspace& w, ReductionForm form)
{
    const Form f = Of(form);
    RGBQUAD* palette = Palette(w, f);
    const int limit = f.p - 1;
    FreshOutput(w, f);
    int n = 0;
    for (long y = 0; y < w.infoHeader.biHeight; ++y)
        for (long x = 0; x < w.infoHeader.biWidth; ++x) {
            int b, g, r;
            PixelColour(w, f, y, x, b, g, r);
            int found = -1;
            for (int e = 0; e <= n; ++e)
                if (palette[e].rgbBlue == b && palette[e].rgbGreen == g && palette[e].rgbRed == r) {
                    found = e;
                    break;
                }
            if (found < 0) {
                // One colour too many reports p, a count no successful pass reaches, and leaves
                // the output filled only up to this pixel.
                if (n == limit) {
                    w.colourCount = static_cast<std::int16_t>(f.p);
                    return;
                }
                ++n;
                palette[n].rgbBlue = static_cast<std::uint8_t>(b);
                palette[n].rgbGreen = static_cast<std::uint8_t>(g);
                palette[n].rgbRed = static_cast<std::uint8_t>(r);
                found = n;
            }
            Store(w, f, y, x, found);
        }
    w.colourCount = static_cast<std::int16_t>(n);
}

// A swap throws the displaced record further back, so ties need not keep their order and a stable
// sort could choose differently. Counts A1 B3 C3 D5 with two winners end as D5 C3 A1 B3: C wins
// over B.
void ReferenceExchangeSelection(std::span<HistogramBin> records, int winners)
{
    const auto n = static_cast<int>(records.size());
    for (int i = 0; i < winners; ++i)
        for (int k = i + 1; k < n; ++k)
            if (records[static_cast<std::size_t>(i)].count < records[static_cast<std::size_t>(k)].count) {
                HistogramBin t = records[static_cast<std::size_t>(i)];
                records[static_cast<std::size_t>(i)] = records[static_cast<std::size_t>(k)];
                records[static_cast<std::size_t>(k)] = t;
            }
}

void ReferencePopularPalette(ConversionWorkspace& w, ReductionForm form)
{
    const Form f = Of(form);
    // A slot below p is a settled entry, p to 2p - 1 a winner no pixel has met yet, and 2p a key
    // that did not win.
    for (int k = 0; k < f.n; ++k) {
        Bin(w, k).count = 0;
        Bin(w, k).key = static_cast<std::int16_t>(k);
        Slot(w, k) = static_cast<std::int16_t>(2 * f.p);
    }
    // An indexed source is sampled at x = 0, 3, 6 and so on, starting afresh on each row.
    for (long y = 0; y < w.infoHeader.biHeight; ++y)
        for (long x = 0; x <= w.infoHeader.biWidth - 1; x += f.indexed ? 3 : 1) {
            int b, g, r;
            PixelColour(w, f, y, x, b, g, r);
            ++Bin(w, Key(f, b, g, r)).count;
        }
    // Counting relied on each record standing at its own key; after the exchange only the key
    // field tells which colours a record stands for.
    ReferenceExchangeSelection(std::span(w.histogram).first(static_cast<std::size_t>(f.n)), f.p);
    for (int i = 0; i < f.p; ++i)
        Slot(w, Bin(w, i).key) = static_cast<std::int16_t>(f.p + i);
    RGBQUAD* palette = Palette(w, f);
    // Each winner, even one with a count of 0, starts with the colour unpacked from its key: 0x135
    // gives red 0x10, green 0x30, blue 0x50.
    for (int i = 0; i < f.p; ++i) {
        const int key = Bin(w, i).key;
        if (f.p == 256) {
            palette[i].rgbBlue = static_cast<std::uint8_t>((key & 0x00F) * 16);
            palette[i].rgbGreen = static_cast<std::uint8_t>(key & 0x0F0);
            palette[i].rgbRed = static_cast<std::uint8_t>((key & 0xF00) / 16);
        } else {
            palette[i].rgbBlue = static_cast<std::uint8_t>((key & 7) * 32);
            palette[i].rgbGreen = static_cast<std::uint8_t>((key & 0x38) * 4);
            palette[i].rgbRed = static_cast<std::uint8_t>((key & 0x1C0) / 2);
        }
    }
}

// Needs the slots and palette that ReferencePopularPalette leaves.
void ReferenceMapToPalette(ConversionWorkspace& w, ReductionForm form)
{
    const Form f = Of(form);
    RGBQUAD* palette = Palette(w, f);
    FreshOutput(w, f);
    for (long y = 0; y < w.infoHeader.biHeight; ++y)
        for (long x = 0; x < w.infoHeader.biWidth; ++x) {
            int b, g, r;
            PixelColour(w, f, y, x, b, g, r);
            const int bm = b & f.mask, gm = g & f.mask, rm = r & f.mask;
            const int key = Key(f, b, g, r);
            const int s = Slot(w, key);
            int d;
            if (s < f.p) {
                d = s;
            } else if (s < 2 * f.p) {
                // The first pixel to meet a winner replaces the entry's masked colour with its own
                // full colour, and later searches measure against that. With p = 256, slot 259
                // settles to entry 3.
                d = s - f.p;
                palette[d].rgbBlue = static_cast<std::uint8_t>(b);
                palette[d].rgbGreen = static_cast<std::uint8_t>(g);
                palette[d].rgbRed = static_cast<std::uint8_t>(r);
                Slot(w, key) = static_cast<std::int16_t>(d);
            } else {
                auto distance = [&](int e) {
                    const int db = palette[e].rgbBlue - bm, dg = palette[e].rgbGreen - gm, dr = palette[e].rgbRed - rm;
                    return db * db + dg * dg + dr * dr;
                };
                // The strict comparison gives a tie to the lowest entry.
                d = 0;
                int best = distance(0);
                for (int e = 1; e < f.p; ++e)
                    if (distance(e) < best) {
                        best = distance(e);
                        d = e;
                    }
                // Keeping the answer fixes it for the whole key, even if a palette entry changes
                // afterwards and another would now be nearer.
                Slot(w, key) = static_cast<std::int16_t>(d);
            }
            Store(w, f, y, x, d);
        }
}

void ReferenceReduceToPalette(ConversionWorkspace& w, ReductionForm form)
{
    if (form == ReductionForm::TrueColourTo16) {
        ReferencePopularPalette(w, form);
        ReferenceMapToPalette(w, form);
        return;
    }
    ReferenceExactPalette(w, form);
    // These limits are p - 1, so only the overflow count of 16 or 256 passes them. The mapping
    // pass then starts from fresh output, dropping what the exact pass had stored.
    if (w.colourCount > (form == ReductionForm::IndexedTo16 ? 15 : 255)) {
        ReferencePopularPalette(w, form);
        ReferenceMapToPalette(w, form);
    }
}

}  // namespace pirokel::test
