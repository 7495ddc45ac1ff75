// Tiny BMP files built in the test itself from byte helpers.
#pragma once

#include "core/BitmapRecords.h"
#include "core/LittleEndian.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pirokel::test {

using Bytes = std::vector<std::uint8_t>;

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// A picture as rows of colours, rows[0] being the top row of the picture.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;  // row-major, top row first
    Colour& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    const Colour& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
Picture MakePicture(int width, int height, Colour fill = {});

// Canonical headers: 14-byte file header, 40-byte info header.
Bytes InfoHeaderBytes(const BITMAPINFOHEADER& header);
Bytes FileHeaderBytes(std::uint32_t fileSize, std::uint32_t pixelOffset);

// A canonical 24-bit file of the picture (bottom-up, padded rows).
Bytes TrueColourBmp(const Picture& picture);

// A canonical 8-bit file: the colour table (padded to 256 entries with zeros)
// and rows of indices, indices[0] being the top row.
Bytes IndexedBmp(int width, int height, const std::vector<RGBQUAD>& table, const std::vector<std::uint8_t>& indices);

// A file with only the two headers and the given bit count (for 1, 2, 4, 64 bits).
Bytes HeadersOnlyBmp(int width, int height, std::uint16_t bitCount);

// How a 16- or 32-bit file is laid out. The masks (red, green, blue, alpha)
// are stored for compression 3 and 6 only: after a 40-byte header (three, or
// four for compression 6) or in the longer headers' own mask fields.
struct MaskedForm {
    std::uint16_t bitCount = 32;
    std::uint32_t headerSize = 40;  // 12, 40, 52, 56, 108 or 124
    std::uint32_t compression = 0;
    std::array<std::uint32_t, 4> masks{};
    bool topDown = false;
    std::uint32_t tableEntries = 0;  // a colour table before the pixels, counted in biClrUsed
};

// The file of raw pixel values, pixels[0] being the top row's first.
Bytes MaskedBmp(const MaskedForm& form, int width, int height, const std::vector<std::uint32_t>& pixels);

// A channel value of the given width widened to 8 bits by rounding, as a
// plain rendering of round(value × 255 / (2^bits − 1)); no bits give 0.
std::uint8_t WidenedChannel(std::uint32_t value, int bits);

// The colour a 16- or 32-bit pixel stands for under its red, green and blue masks.
Colour MaskedColour(std::uint32_t pixel, const std::array<std::uint32_t, 3>& masks);

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);

// The same for text files such as settings, byte for byte.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace pirokel::test
