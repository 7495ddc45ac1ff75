/*
 * Builds the benchmarks' BMP files in memory and saves each in one write. A generator takes its
 * leading bytes from Headers, adds the pixels and calls Save; the 24-bit ones share
 * WriteTrueColour, which asks a callback for each pixel's colour. The functions that return a
 * picture's path go through Once, which runs a generator only when its file is missing. The order
 * of the random draws is part of each picture.
 */
#include "BenchmarkPictures.h"

#include "core/BitmapRecords.h"
#include "core/LittleEndian.h"

#include <array>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

namespace pirokel::bench {
namespace {

namespace fs = std::filesystem;

// The result is offset bytes long, and offset must be at least 38 to hold the last field set here.
// Fields not set stay zero, so an 8-bit picture's colour count of 0 stands for all 256 table
// entries.
std::vector<std::uint8_t> Headers(std::uint16_t bitCount, std::uint32_t offset, int width, int height, std::uint32_t imageSize)
{
    std::vector<std::uint8_t> bytes(offset, 0);
    bytes[0] = 'B', bytes[1] = 'M';
    WriteU32(bytes, 2, offset + imageSize);
    WriteU32(bytes, 10, offset);
    WriteU32(bytes, 14, 40);
    WriteU32(bytes, 18, static_cast<std::uint32_t>(width));
    WriteU32(bytes, 22, static_cast<std::uint32_t>(height));
    WriteU16(bytes, 26, 1);
    WriteU16(bytes, 28, bitCount);
    WriteU32(bytes, 34, imageSize);
    return bytes;
}

void Save(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool saved = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failed close counts as a failure, since
    // buffered bytes may be written only then.
    if (file == nullptr || std::fclose(file) != 0 || !saved)
        throw std::runtime_error("cannot write " + path.string());
}

template <class Pixel>
void WriteTrueColour(const fs::path& path, int width, int height, unsigned seed, Pixel pixel)
{
    const auto stride = static_cast<std::size_t>(TrueColourStride(width));
    const auto rows = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> bytes = Headers(24, 54, width, height, static_cast<std::uint32_t>(stride * rows));
    // The added bytes are zero, so row padding needs no writing: a width of 5 has 15 colour bytes
    // and 1 of padding.
    bytes.resize(54 + stride * rows);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel(random, x, y, &bytes[54 + static_cast<std::size_t>(y) * stride + 3 * static_cast<std::size_t>(x)]);
    Save(path, bytes);
}

std::uint8_t Clamp(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// An existing file is taken as it is, so a changed generator or size shows only once the old file
// is deleted.
fs::path Once(const char* name, void (*write)(const fs::path&))
{
    const fs::path path = BenchmarkFolder() / name;
    if (!fs::exists(path))
        write(path);
    return path;
}

}  // namespace

fs::path BenchmarkFolder()
{
    const fs::path folder = fs::temp_directory_path() / "pirokel-bench";
    fs::create_directories(folder);
    return folder;
}

void WritePhoto(const fs::path& path, int width, int height, unsigned seed)
{
    // The seed also shifts the shading, so that a set of small pictures is
    // not one picture many times (seed 1 is not shifted).
    const int shift = static_cast<int>((seed - 1) % 61);
    WriteTrueColour(path, width, height, seed, [=](std::mt19937& random, int x, int y, std::uint8_t* bgr) {
        // One draw from -4 to 4 serves all three channels, so the grain changes brightness more
        // than hue.
        const int noise = static_cast<int>(random() % 9) - 4;
        const int sky = y * 255 / height;
        const int ripple = (x * 7 + y * 3 + shift) % 97;
        // At x 2000, y 1500 of 4000 × 3000 with no shift, sky is 127 and ripple 70: blue 209,
        // green 123, red 104 before noise. At 0, 0 blue starts at 255, where positive noise would
        // wrap without Clamp.
        bgr[0] = Clamp(255 - sky / 2 + noise + ripple / 4 - shift);
        bgr[1] = Clamp(sky / 2 + x * 120 / width + noise + shift);
        bgr[2] = Clamp(x * 255 / width - ripple / 3 + noise);
    });
}

void WriteTwoHundredColours(const fs::path& path, int width, int height)
{
    std::array<std::array<std::uint8_t, 3>, 200> colours{};
    std::mt19937 random(2);
    for (auto& colour : colours)
        colour = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
    // At x 130, y 70 the index is (10 + 310 + 2) % 200 = 122. The second draw is made only for an
    // odd pixel, so it shifts the later ones.
    WriteTrueColour(path, width, height, 2, [colours](std::mt19937& noise, int x, int y, std::uint8_t* bgr) {
        // Patches of varying size with a sprinkle of single odd pixels.
        std::size_t index = static_cast<std::size_t>((x / 13 + (y / 7) * 31 + (x * y) / 4099) % 200);
        if (noise() % 16 == 0)
            index = noise() % 200;
        bgr[0] = colours[index][0], bgr[1] = colours[index][1], bgr[2] = colours[index][2];
    });
}

void WriteIndexed(const fs::path& path, int width, int height)
{
    const auto stride = static_cast<std::size_t>(IndexedStride(width));
    const auto rows = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> bytes = Headers(8, 1078, width, height, static_cast<std::uint32_t>(stride * rows));
    bytes.resize(1078 + stride * rows);
    // Blue equals the index, so no two entries are alike: entry 10 is blue 10, green 245, red 114.
    for (std::size_t i = 0; i < 256; ++i) {
        bytes[54 + 4 * i] = static_cast<std::uint8_t>(i);
        bytes[54 + 4 * i + 1] = static_cast<std::uint8_t>(255 - i);
        bytes[54 + 4 * i + 2] = static_cast<std::uint8_t>((i * 37) & 0xFF);
    }
    std::mt19937 random(3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Patches repeat along diagonals; at 4000 × 3000 the sum reaches 436, which the mask
            // turns into 180.
            const auto patch = static_cast<std::uint32_t>(x / 16 + y / 16);
            bytes[1078 + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>((patch + random() % 4) & 0xFF);
        }
    Save(path, bytes);
}

fs::path PhotoFile()
{
    return Once("photo.bmp", [](const fs::path& path) { WritePhoto(path, pictureWidth, pictureHeight, 1); });
}

fs::path TwoHundredColoursFile()
{
    return Once("colours200.bmp", [](const fs::path& path) { WriteTwoHundredColours(path, pictureWidth, pictureHeight); });
}

fs::path IndexedFile()
{
    return Once("indexed.bmp", [](const fs::path& path) { WriteIndexed(path, pictureWidth, pictureHeight); });
}

fs::path SmallPhotoFile()
{
    return Once("small-photo.bmp", [](const fs::path& path) { WritePhoto(path, smallPictureSide, smallPictureSide, 1); });
}

}  // namespace pirokel::bench
