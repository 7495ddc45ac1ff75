// The one set of variables that every file of a run is converted in. It lives
// as long as the program and is never cleared as a whole: the palettes in
// particular keep, from one file to the next, every entry that the current
// file's colour table or passes do not write, and those entries go out in the
// written colour tables. The program makes exactly one instance.
#pragma once

#include "BitmapRecords.h"
#include "PixelBuffer.h"

#include <array>
#include <cstdint>
#include <string>

namespace pirokel {

struct HistogramBin {
    std::int32_t count = 0;
    std::int16_t key = 0;  // the bin's own number; travels with its count in the exchanges
};

struct ConversionWorkspace {
    PixelBuffer sourcePixels;        // source rows as stored, bottom row first
    BITMAPINFOHEADER infoHeader{};   // the file being converted; the writers change four fields
    PixelBuffer outputPixels;        // palette indices, 8-bit or packed 4-bit rows
    std::array<RGBQUAD, 256> palette256{};
    std::array<RGBQUAD, 16> palette16{};
    std::array<HistogramBin, 32768> histogram{};
    std::array<std::int16_t, 4096> binSlot{};
    std::int16_t colourCount = 0;
    std::string sourcePath;
};

}  // namespace pirokel
