/*
 * Builds uncompressed BMP files byte by byte in memory and saves them in one folder below the
 * temporary directory. The two 24-bit pictures share a template that takes a pixel function, while
 * the 8-bit one lays down its own colour table; both ways start from the same header bytes. The
 * random numbers come from fixed seeds and are drawn row by row, so the loop order is part of the
 * picture. A file that already exists is returned unread, so a changed generator takes effect only
 * after the old file is deleted.
 */
#include "BenchmarkPictures.h"

#include "core/BitmapRecords.h"
#include "core/LittleEndian.h"

#include <array>
#include <cstdio>
#include <random>
#include <vector>

namespace pirokel::bench {
namespace {

namespace fs = std::filesystem;

fs::path Directory()
{
    const fs::path directory = fs::temp_directory_path() / "pirokel-bench";
    fs::create_directories(directory);
    return directory;
}

// The result ends where the pixels start, so callers append the rows by resizing. Fields left at
// zero carry meaning: no compression, and for 8 bits a full table of 256 colours. The positive
// height makes row 0 the bottom one.
std::vector<std::uint8_t> Headers(std::uint16_t bitCount, std::uint32_t offset, std::uint32_t imageSize)
{
    std::vector<std::uint8_t> bytes(offset, 0);
    bytes[0] = 'B', bytes[1] = 'M';
    WriteU32(bytes, 2, offset + imageSize);
    WriteU32(bytes, 10, offset);
    WriteU32(bytes, 14, 40);
    WriteU32(bytes, 18, pictureWidth);
    WriteU32(bytes, 22, pictureHeight);
    WriteU16(bytes, 26, 1);
    WriteU16(bytes, 28, bitCount);
    WriteU32(bytes, 34, imageSize);
    return bytes;
}

void Save(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

template <class Pixel>
fs::path TrueColourFile(const char* name, Pixel pixel)
{
    const fs::path path = Directory() / name;
    if (fs::exists(path))
        return path;
    const auto stride = static_cast<std::size_t>(TrueColourStride(pictureWidth));
    std::vector<std::uint8_t> bytes = Headers(24, 54, static_cast<std::uint32_t>(stride * pictureHeight));
    // Resizing fills with zeros, which is what any row padding keeps, since the pixel function
    // writes only three bytes per pixel.
    bytes.resize(54 + stride * pictureHeight);
    std::mt19937 random(1);
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x)
            pixel(random, x, y, &bytes[54 + static_cast<std::size_t>(y) * stride + 3 * static_cast<std::size_t>(x)]);
    Save(path, bytes);
    return path;
}

std::uint8_t Clamp(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

}  // namespace

fs::path PhotoFile()
{
    return TrueColourFile("photo.bmp", [](std::mt19937& random, int x, int y, std::uint8_t* bgr) {
        // The cast comes before the subtraction, so the noise runs from -4 to 4 instead of
        // wrapping as unsigned.
        const int noise = static_cast<int>(random() % 9) - 4;
        const int sky = y * 255 / pictureHeight;
        const int ripple = (x * 7 + y * 3) % 97;
        // Clamping is needed at both ends: blue can reach 255 + 4 + 24 = 283, and red can fall to
        // 0 - 32 - 4 = -36.
        bgr[0] = Clamp(255 - sky / 2 + noise + ripple / 4);
        bgr[1] = Clamp(sky / 2 + x * 120 / pictureWidth + noise);
        bgr[2] = Clamp(x * 255 / pictureWidth - ripple / 3 + noise);
    });
}

fs::path TwoHundredColoursFile()
{
    std::array<std::array<std::uint8_t, 3>, 200> colours{};
    std::mt19937 random(2);
    // Braced values are evaluated left to right, which fixes the order of the three draws. Colours
    // may repeat, so 200 is an upper bound.
    for (auto& colour : colours)
        colour = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
    return TrueColourFile("colours200.bmp", [colours](std::mt19937& noise, int x, int y, std::uint8_t* bgr) {
        // Patches of varying size with a sprinkle of single odd pixels.
        std::size_t index = static_cast<std::size_t>((x / 13 + (y / 7) * 31 + (x * y) / 4099) % 200);
        if (noise() % 16 == 0)
            index = noise() % 200;
        bgr[0] = colours[index][0], bgr[1] = colours[index][1], bgr[2] = colours[index][2];
    });
}

fs::path IndexedFile()
{
    const fs::path path = Directory() / "indexed.bmp";
    if (fs::exists(path))
        return path;
    const auto stride = static_cast<std::size_t>(IndexedStride(pictureWidth));
    std::vector<std::uint8_t> bytes = Headers(8, 1078, static_cast<std::uint32_t>(stride * pictureHeight));
    bytes.resize(1078 + stride * pictureHeight);
    // Entries are blue, green, red and a zero byte; entry 7 is 7, 248 and 259 & 0xFF = 3.
    for (std::size_t i = 0; i < 256; ++i) {
        bytes[54 + 4 * i] = static_cast<std::uint8_t>(i);
        bytes[54 + 4 * i + 1] = static_cast<std::uint8_t>(255 - i);
        bytes[54 + 4 * i + 2] = static_cast<std::uint8_t>((i * 37) & 0xFF);
    }
    std::mt19937 random(3);
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x) {
            // Blocks of 16 × 16 share a base index that grows along the diagonal. The last block
            // gives 249 + 187 = 436, so the mask below wraps it into the table.
            const auto patch = static_cast<std::uint32_t>(x / 16 + y / 16);
            bytes[1078 + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>((patch + random() % 4) & 0xFF);
        }
    Save(path, bytes);
    return path;
}

}  // namespace pirokel::bench
