// Writes the pictures of the other formats that the Windows program's
// comparison converts with both programs (tests/win32/compare-formats-with-linux.sh),
// made by the formats' own libraries:
//   pirokel_make_foreign_pictures DIRECTORY
// Every picture holds far more than 256 colours, so that the popularity and
// mapping passes run, and covers what the decoders must agree on: alpha,
// 16-bit channels, grey and palette expansion, interlacing, and a GIF's first
// frame on its logical screen with a transparent index; JPEGs turned by their
// EXIF orientation. No two names give the same output name.
#include "BmpBuilder.h"
#include "PictureEncoders.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace pirokel::test {
namespace {

namespace fs = std::filesystem;

constexpr int width = 40;
constexpr int height = 27;

std::uint8_t Sample(int x, int y, int channel)
{
    return static_cast<std::uint8_t>((x * 37 + y * 11 + channel * 83 + x * y * (channel + 1)) % 256);
}

// Samples of the PNG of this colour type and depth (16 bits big-endian, and
// away from the values that 8 bits hold exactly, so that the rounding shows).
Bytes Png(int colourType, int bitDepth, bool interlaced)
{
    const int channels = colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const int value = Sample(x, y, c);
                if (bitDepth == 16) {
                    const int wide = std::clamp(value * 257 + (x % 5 - 2) * 70, 0, 65535);
                    samples.push_back(static_cast<std::uint8_t>(wide >> 8));
                    samples.push_back(static_cast<std::uint8_t>(wide & 0xff));
                } else {
                    samples.push_back(static_cast<std::uint8_t>(value));
                }
            }
    return PngBytes({width, height, colourType, bitDepth, interlaced, {}, {}}, samples);
}

// 8-bit indices into a table of 200 colours, the first 40 of them partly transparent.
Bytes PalettePng()
{
    std::vector<Colour> palette;
    std::vector<std::uint8_t> alpha;
    for (int i = 0; i < 200; ++i) {
        palette.push_back({static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 17)});
        if (i < 40)
            alpha.push_back(static_cast<std::uint8_t>(i * 6));
    }
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            samples.push_back(static_cast<std::uint8_t>((x * 7 + y * 13) % 200));
    return PngBytes({width, height, 3, 8, false, palette, alpha}, samples);
}

enum class GifEnd { Whole, SecondFrameCut };

// Two frames on a screen larger than the first: the first placed at (left,
// top) with one index transparent, the second (which must not show) covering
// all. A first frame reaching past the screen shows only what lies on it.
// With the second frame cut short, the first is still the picture.
Bytes Gif(int left, int top, bool interlaced, GifEnd end = GifEnd::Whole)
{
    std::vector<Colour> table;
    for (int i = 0; i < 256; ++i)
        table.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i * 3)});
    GifFrame first{left, top, 31, 21, {}, 77, interlaced};
    for (int y = 0; y < first.height; ++y)
        for (int x = 0; x < first.width; ++x)
            first.indices.push_back(static_cast<std::uint8_t>((x * 3 + y * 29) % 256));
    GifFrame second{0, 0, width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 9), -1, false};
    Bytes gif = GifBytes(width, height, table, {first, second});
    if (end == GifEnd::SecondFrameCut) {
        // The file of the first frame alone is the same bytes up to its trailer.
        const std::size_t firstEnds = GifBytes(width, height, table, {first}).size() - 1;
        gif.resize(firstEnds + (gif.size() - firstEnds) / 2);
    }
    return gif;
}

// A GIF whose frame names index 3 of a table of 2 colours: written byte by
// byte (the library's encoder keeps indices within the table), its codes
// 3 bits wide, a clear code before each pixel so that they stay so.
Bytes GifWithIndexBeyondItsTable()
{
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 8, 0, 4, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    Bytes codes;
    unsigned bits = 0, count = 0;
    const auto put = [&](unsigned code) {
        bits |= code << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8)
            codes.push_back(static_cast<std::uint8_t>(bits & 0xff));
    };
    for (int pixel = 0; pixel < 8 * 4; ++pixel) {
        put(4);  // clear
        put(pixel == 13 ? 3 : static_cast<unsigned>(pixel % 2));
    }
    put(5);  // end of information
    if (count > 0)
        codes.push_back(static_cast<std::uint8_t>(bits & 0xff));
    // The frame's descriptor, the code size 2 and the codes in one sub-block.
    for (const int byte : {0x2C, 0, 0, 0, 0, 8, 0, 4, 0, 0, 2, static_cast<int>(codes.size())})
        gif.push_back(static_cast<std::uint8_t>(byte));
    for (const std::uint8_t byte : codes)
        gif.push_back(byte);
    gif.push_back(0);
    gif.push_back(0x3B);
    return gif;
}

Bytes Tiff(int channels, int bits, const fs::path& scratch)
{
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const int value = Sample(x, y, c);
                if (bits == 16) {
                    const auto wide = static_cast<std::uint16_t>(std::clamp(value * 257 + (y % 5 - 2) * 70, 0, 65535));
                    samples.push_back(static_cast<std::uint8_t>(wide & 0xff));  // host order, little-endian here
                    samples.push_back(static_cast<std::uint8_t>(wide >> 8));
                } else {
                    samples.push_back(static_cast<std::uint8_t>(value));
                }
            }
    return TiffBytes(width, height, channels, bits, samples, scratch);
}

Bytes WebP()
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                rgba.push_back(c == 3 && y < 5 ? 255 : Sample(x, y, c));
    return WebPLosslessBytes(width, height, rgba);
}

Bytes Jpeg(int orientation)
{
    Picture picture = MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.at(x, y) = {static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 9), static_cast<std::uint8_t>((x + y) * 4)};
    return JpegBytes(picture, 90, orientation);
}

}  // namespace
}  // namespace pirokel::test

int main(int argc, char** argv)
{
    using namespace pirokel::test;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const fs::path directory = argv[1];
    fs::create_directories(directory);
    const fs::path scratch = directory / "scratch";
    fs::create_directories(scratch);
    const std::pair<const char*, Bytes> pictures[] = {
        {"rgb8.png", Png(2, 8, false)},
        {"rgba8.png", Png(6, 8, false)},
        {"grey8.png", Png(0, 8, false)},
        {"greyalpha8.png", Png(4, 8, false)},
        {"palette8-trns.png", PalettePng()},
        {"rgb16.png", Png(2, 16, false)},
        {"rgba16.png", Png(6, 16, false)},
        {"grey16.png", Png(0, 16, false)},
        {"greyalpha16.png", Png(4, 16, false)},
        {"interlaced-rgba8.png", Png(6, 8, true)},
        {"first-frame.gif", Gif(5, 3, false)},
        {"interlaced-first-frame.gif", Gif(5, 3, true)},
        {"first-frame-past-the-screen.gif", Gif(20, 15, false)},
        {"second-frame-cut-short.gif", Gif(5, 3, false, GifEnd::SecondFrameCut)},
        {"damaged-index-beyond-the-table.gif", GifWithIndexBeyondItsTable()},
        {"rgb8-strip.tif", Tiff(3, 8, scratch)},
        {"rgba8-strip.tif", Tiff(4, 8, scratch)},
        {"rgb16-strip.tif", Tiff(3, 16, scratch)},
        {"rgba16-strip.tiff", Tiff(4, 16, scratch)},
        {"lossless.webp", WebP()},
        {"turned-right.jpg", Jpeg(6)},
        {"half-turned.jpg", Jpeg(3)},
    };
    for (const auto& [name, bytes] : pictures)
        WriteFile(directory / name, bytes);
    fs::remove_all(scratch);
    return 0;
}
