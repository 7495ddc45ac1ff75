// Small pictures of the other formats, made in the test by the libraries'
// own encoders from samples the test chooses.
#pragma once

#include "BmpBuilder.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace pirokel::test {

// A PNG of the samples as PNG stores them: rows top first, each
// width × channels × bitDepth / 8 bytes (bit depths below 8 packed, 16 big-endian).
struct PngForm {
    int width = 1;
    int height = 1;
    int colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<Colour> palette;          // colour type 3
    std::vector<std::uint8_t> paletteAlpha;  // tRNS of colour type 3
};
Bytes PngBytes(const PngForm& form, const std::vector<std::uint8_t>& samples);

// A baseline JPEG of the picture, with an EXIF orientation when given.
Bytes JpegBytes(const Picture& picture, int quality, std::optional<int> exifOrientation = std::nullopt);
// A JPEG's pixels as the library decodes them, ignoring any orientation.
Picture DecodedJpeg(const Bytes& jpeg);

struct GifFrame {
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<std::uint8_t> indices;  // top row first
    int transparentIndex = -1;
    bool interlaced = false;
};
// A GIF of a logical screen with one global colour table of 2^n entries.
Bytes GifBytes(int screenWidth, int screenHeight, const std::vector<Colour>& table, const std::vector<GifFrame>& frames);

// A TIFF of 8- or 16-bit RGB(A) samples (16 in host order), one strip,
// alpha unassociated.
Bytes TiffBytes(int width, int height, int channels, int bitsPerSample, const std::vector<std::uint8_t>& samples,
                const std::filesystem::path& scratch);

// A lossless WebP of 8-bit RGBA samples.
Bytes WebPLosslessBytes(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace pirokel::test

namespace pirokel::test {

// A grey PNG of 1-bit zero rows, written a row at a time: a picture of many
// pixels in few bytes.
Bytes PngOfZeroRows(int width, int height);

}  // namespace pirokel::test
