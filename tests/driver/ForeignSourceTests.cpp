// Pictures of other formats through the driver. Each is converted byte for
// byte as the program converts a 24-bit BMP holding the pixels it decodes to,
// worked out here from the samples the test wrote (alpha over white, 16-bit
// channels rounded, grey and palettes expanded, a GIF's first frame on its
// screen); a JPEG's pixels are those the same library decodes, turned as its
// EXIF orientation says. The content decides the format, whatever the name.
#include "FakeDriverShell.h"

#include "core/ConversionWorkspace.h"
#include "driver/ConversionDriver.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/PictureEncoders.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pirokel::test {
namespace {

namespace fs = std::filesystem;

// What one conversion left to be compared: the driver's answer, its log lines and the written
// bytes. The outcome starts as Failed, so a result nobody filled in cannot pass for a converted
// file.
struct Conversion {
    FileOutcome outcome = FileOutcome::Failed;
    std::vector<std::string> lines;
    Bytes output;  // empty when nothing was written
};

// Runs one source through a driver of its own. Workspace and shell are made anew on each call, so
// no palette or log line carries over from an earlier conversion and two results can be compared
// directly.
Conversion Convert(const fs::path& source, const std::string& transcolor, OutputNaming naming = OutputNaming::AppendCount)
{
    auto workspace = std::make_unique<ConversionWorkspace>();
    FakeDriverShell shell;
    shell.transcolor = {transcolor};
    shell.naming = naming;
    ConversionDriver driver(*workspace, shell);
    Conversion conversion;
    conversion.outcome = driver.ConvertDroppedFile(source.string());
    // The shell also records "events" and "read ..." entries. Only the log lines are kept, since
    // the rows compare what is logged and not when settings are read.
    for (const std::string& call : shell.calls)
        if (call.starts_with("selected ") || call.starts_with("plain "))
            conversion.lines.push_back(call);
    // The path always carries the colour count, even under OutputNaming::Overwrite: the rows that
    // use that naming expect a counted name as well. Setting "0" looks for 256, any other value
    // for 16.
    const fs::path output = OutputPathWithColourCount(source.string(), transcolor == "0" ? 256 : 16);
    if (fs::exists(output))
        conversion.output = ReadFile(output);
    return conversion;
}

// The 24-bit BMP of the decoded picture, with the resolution a decoded
// picture has (none).
Bytes ReferenceBmp(const Picture& picture)
{
    Bytes bytes = TrueColourBmp(picture);
    // Bytes 38 to 45 are the two four-byte resolution fields, after the 14-byte file header and 24
    // bytes of the info header. Left as TrueColourBmp writes them, they could make outputs differ
    // although the pixels agree.
    std::fill(bytes.begin() + 38, bytes.begin() + 46, std::uint8_t{0});
    return bytes;
}

// Blends one channel over a white ground, rounded to the nearest value by the added 127. Channel
// 50 at alpha 100 gives 5000 + 39525 = 44525, which is 174.6 when divided by 255 and comes out as
// 175. Alpha 255 returns the channel unchanged and alpha 0 returns 255.
std::uint8_t OverWhite(int channel, int alpha)
{
    return static_cast<std::uint8_t>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Samples of many colours, varied in every channel.
std::uint8_t Sample(int x, int y, int channel)
{
    // The product x * y is weighted by channel, so the channels are not mere shifts of one
    // another. At (1, 1) channels 0 to 3 give 49, 133, 217 and 45, the last being 301 % 256;
    // channel 3 serves as alpha.
    return static_cast<std::uint8_t>((x * 37 + y * 11 + channel * 83 + x * y * (channel + 1)) % 256);
}

// Thirteen is odd and no multiple of 8, so one-bit and four-bit rows end in a partly used byte,
// and a 24-bit BMP row of 39 bytes needs padding.
constexpr int width = 13;
constexpr int height = 7;

// An encoded file together with the picture its decoding must yield. The makers below fill both
// from the same samples.
struct Made {
    Bytes bytes;
    Picture expected;
};

// Builds a PNG of colour type 0 (grey), 2 (RGB), 4 (grey with alpha) or 6 (RGB with alpha), at 8
// or 16 bits a channel. Samples are handed over row by row from the top, whether or not
// interlacing is asked for.
Made PngOfChannels(int colourType, int bitDepth, bool interlaced)
{
    const int channels = colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
    Made made{{}, MakePicture(width, height)};
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int value[4];
            for (int c = 0; c < channels; ++c) {
                value[c] = Sample(x, y, c);
                // Multiplying by 257 spreads 0..255 over 0..65535, and the shift of up to 90 stays
                // below half a step, so rounding gets the 8-bit sample back. Sample 49 with x % 3
                // == 0 becomes 12503: rounding gives 49, whereas taking the high byte alone would
                // give 48.
                if (bitDepth == 16) {
                    // Away from the halfway points, so that the rounding is plain.
                    const int wide = value[c] * 257 + (x % 3 - 1) * 90;
                    // The shift would take sample 0 below the range and sample 255 above it, to
                    // 65625.
                    const int clamped = std::clamp(wide, 0, 65535);
                    // PNG stores the high byte of a 16-bit sample first; TiffOf below pushes the
                    // low byte first.
                    samples.push_back(static_cast<std::uint8_t>(clamped >> 8));
                    samples.push_back(static_cast<std::uint8_t>(clamped & 0xff));
                    value[c] = (clamped * 255 + 32767) / 65535;
                } else {
                    samples.push_back(static_cast<std::uint8_t>(value[c]));
                }
            }
            // With one or two channels only value[0] is colour. The later elements are then alpha
            // or were never set, so green and blue must not be read from them.
            const bool grey = channels <= 2;
            const int alpha = channels == 2 ? value[1] : channels == 4 ? value[3] : 255;
            const int red = value[0], green = grey ? value[0] : value[1], blue = grey ? value[0] : value[2];
            // The blend works on channels already narrowed to 8 bits. The 16-bit forms therefore
            // expect the same picture as their 8-bit counterparts.
            made.expected.at(x, y) = {OverWhite(red, alpha), OverWhite(green, alpha), OverWhite(blue, alpha)};
        }
    }
    made.bytes = PngBytes({width, height, colourType, bitDepth, interlaced, {}, {}}, samples);
    return made;
}

Made PngOneBitGrey()
{
    Made made{{}, MakePicture(width, height)};
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < height; ++y) {
        // Thirteen pixels take two bytes. The array is cleared for each row, so bits do not leak
        // from the row above and the last three bits stay 0 as padding.
        std::uint8_t packed[2] = {};
        for (int x = 0; x < width; ++x) {
            const bool white = (x + y) % 3 == 0;
            // The leftmost pixel sits in the highest bit. In row 0 columns 0, 3, 6, 9 and 12 are
            // white, which packs to 0x92 and 0x48.
            if (white)
                packed[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            made.expected.at(x, y) = white ? Colour{255, 255, 255} : Colour{0, 0, 0};
        }
        samples.insert(samples.end(), packed, packed + 2);
    }
    made.bytes = PngBytes({width, height, 0, 1, false, {}, {}}, samples);
    return made;
}

// Builds a four-bit palette PNG in which index 0 is wholly transparent, 1 to 11 are partly so at
// steps of 21 up to 231, and 12 to 15 are opaque. The index grows by 5 a column, so a row's 13
// pixels use 13 different entries.
Made PngPaletteWithTransparency()
{
    std::vector<Colour> palette;
    std::vector<std::uint8_t> alpha;
    for (int i = 0; i < 16; ++i) {
        palette.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 9), static_cast<std::uint8_t>(i * 5)});
        alpha.push_back(static_cast<std::uint8_t>(i < 12 ? i * 21 : 255));
    }
    Made made{{}, MakePicture(width, height)};
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 2) {
            const int first = (x * 5 + y) % 16;
            // The last column has no right neighbour, so its byte gets 0 in the low half. In row 1
            // column 12 has index 61 % 16 = 13 and is stored as 0xD0.
            const int second = x + 1 < width ? ((x + 1) * 5 + y) % 16 : 0;
            samples.push_back(static_cast<std::uint8_t>(first << 4 | second));
            for (const auto& [at, index] : {std::pair{x, first}, {x + 1, second}}) {
                // The filler half of the last byte is not a pixel; writing it would fall outside
                // the picture.
                if (at >= width)
                    continue;
                const Colour& c = palette[static_cast<std::size_t>(index)];
                const int a = alpha[static_cast<std::size_t>(index)];
                made.expected.at(at, y) = {OverWhite(c.red, a), OverWhite(c.green, a), OverWhite(c.blue, a)};
            }
        }
    }
    made.bytes = PngBytes({width, height, 3, 4, false, palette, alpha}, samples);
    return made;
}

// Two frames: the first, smaller than the screen, placed inside it with one
// index transparent; the second, which must not show, covering all.
Made GifFirstFrame(bool interlaced)
{
    std::vector<Colour> table;
    for (int i = 0; i < 64; ++i)
        table.push_back({static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i * 3)});
    // The frame is 9 by 10 on a 13 by 12 screen, so a border stays uncovered. Its indices reach
    // the transparent 5 at one place, x = 2 and y = 9, where 6 + 63 = 69 wraps to 5.
    GifFrame first{2, 1, 9, 10, {}, 5, interlaced};
    for (int y = 0; y < first.height; ++y)
        for (int x = 0; x < first.width; ++x)
            first.indices.push_back(static_cast<std::uint8_t>((x * 3 + y * 7) % 64));
    // Filled with index 9 throughout: were this frame drawn, the whole picture would turn to a
    // single colour.
    GifFrame second{0, 0, width, 12, std::vector<std::uint8_t>(static_cast<std::size_t>(width * 12), 9), -1, false};
    // The expected picture starts out white. The border and the transparent pixel are never
    // written below, so they keep that white.
    Made made{GifBytes(width, 12, table, {first, second}), MakePicture(width, 12, {255, 255, 255})};
    for (int y = 0; y < first.height && first.top + y < 12; ++y)
        for (int x = 0; x < first.width; ++x) {
            const int index = first.indices[static_cast<std::size_t>(y * first.width + x)];
            if (index != first.transparentIndex)
                made.expected.at(first.left + x, first.top + y) = table[static_cast<std::size_t>(index)];
        }
    return made;
}

// Needs 3 or 4 channels, as value[2] is read in either case. The colours are stored as they are
// and not multiplied by alpha beforehand, so the blend for the expected picture uses them
// directly.
Made TiffOf(int channels, int bits, const fs::path& scratch)
{
    Made made{{}, MakePicture(width, height)};
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int value[4];
            for (int c = 0; c < channels; ++c) {
                value[c] = Sample(x, y, c);
                if (bits == 16) {
                    // As in the 16-bit PNG, but here the shift follows the row: -90, 0 and +90 in
                    // turn. It is again too small to change the rounded 8-bit value.
                    const auto wide = static_cast<std::uint16_t>(std::clamp(value[c] * 257 + (y % 3 - 1) * 90, 0, 65535));
                    samples.push_back(static_cast<std::uint8_t>(wide & 0xff));  // host order, little-endian here
                    samples.push_back(static_cast<std::uint8_t>(wide >> 8));
                    value[c] = (wide * 255 + 32767) / 65535;
                } else {
                    samples.push_back(static_cast<std::uint8_t>(value[c]));
                }
            }
            const int alpha = channels == 4 ? value[3] : 255;
            made.expected.at(x, y) = {OverWhite(value[0], alpha), OverWhite(value[1], alpha), OverWhite(value[2], alpha)};
        }
    made.bytes = TiffBytes(width, height, channels, bits, samples, scratch);
    return made;
}

// Lossless coding lets the expected pixels come straight from the samples, with no decoder
// involved as JPEG needs. Where alpha is 0 the colour does not matter, since the blend gives
// white.
Made WebPLossless()
{
    Made made{{}, MakePicture(width, height)};
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int value[4];
            for (int c = 0; c < 4; ++c)
                rgba.push_back(static_cast<std::uint8_t>(value[c] = Sample(x, y, c)));
            made.expected.at(x, y) = {OverWhite(value[0], value[3]), OverWhite(value[1], value[3]), OverWhite(value[2], value[3])};
        }
    made.bytes = WebPLosslessBytes(width, height, rgba);
    return made;
}

// Smooth ramps, different in each channel and direction, so that a mirrored or turned copy differs
// from the original. At the sizes used here, 11 by 6 and 5 by 3, no channel wraps past 255.
Picture PhotoLike(int w, int h)
{
    Picture picture = MakePicture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.at(x, y) = {static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 13), static_cast<std::uint8_t>((x + y) * 5)};
    return picture;
}

// The stored picture as it is shown under an EXIF orientation, written as the
// tag's own words: where the stored first row and first column end up.
Picture Shown(const Picture& stored, int orientation)
{
    // Orientations 5 to 8 exchange rows and columns, so the shown picture takes the stored height
    // as its width.
    const bool turned = orientation >= 5;
    Picture shown = MakePicture(turned ? stored.height : stored.width, turned ? stored.width : stored.height);
    for (int y = 0; y < stored.height; ++y)
        for (int x = 0; x < stored.width; ++x) {
            // The distances from the right and bottom edges serve as mirrored coordinates. With an
            // 11 by 6 picture under orientation 6, stored (0, 0) goes to (5, 0), the top right
            // corner of a 6 by 11 picture, and stored (10, 5) goes to (0, 10).
            const int right = stored.width - 1 - x, bottom = stored.height - 1 - y;
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = right; break;                 // mirrored left to right
            case 3: sx = right; sy = bottom; break;    // turned half round
            case 4: sy = bottom; break;                // mirrored top to bottom
            case 5: sx = y; sy = x; break;             // mirrored about the main diagonal
            case 6: sx = bottom; sy = x; break;        // the stored top row is the shown right column
            case 7: sx = bottom; sy = right; break;    // mirrored about the other diagonal
            case 8: sx = y; sy = right; break;         // the stored top row is the shown left column
            default: break;
            }
            shown.at(sx, sy) = stored.at(x, y);
        }
    return shown;
}

// JPEG loses detail, so the expected pixels are decoded from the encoded bytes and not taken from
// the stored picture. DecodedJpeg has to give them as stored, because Shown does the turning.
// Orientation 1 is passed as no orientation at all, which covers a file without the tag.
Made JpegOriented(int orientation)
{
    const Picture stored = PhotoLike(11, 6);
    Made made;
    made.bytes = JpegBytes(stored, 90, orientation == 1 ? std::nullopt : std::optional<int>(orientation));
    made.expected = Shown(DecodedJpeg(made.bytes), orientation);
    return made;
}

TEST(ForeignSources, EachFormatConvertsAsTheBmpOfItsDecodedPixels)
{
    // Declared before the rows because the TIFF makers hold a reference to it and use its path
    // when they are called in the loop.
    TemporaryDirectory directory;
    struct Row {
        const char* name;  // the source's file name, which also names the case
        std::function<Made()> make;
    };
    const Row rows[] = {
        {"rgb8.png", [] { return PngOfChannels(2, 8, false); }},
        {"rgba8.png", [] { return PngOfChannels(6, 8, false); }},
        {"rgb16.png", [] { return PngOfChannels(2, 16, false); }},
        {"rgba16.PNG", [] { return PngOfChannels(6, 16, false); }},
        {"grey8.png", [] { return PngOfChannels(0, 8, false); }},
        {"greyalpha8.png", [] { return PngOfChannels(4, 8, false); }},
        {"grey1.png", [] { return PngOneBitGrey(); }},
        {"palette4-trns.png", [] { return PngPaletteWithTransparency(); }},
        {"interlaced-rgba.png", [] { return PngOfChannels(6, 8, true); }},
        {"first-frame.gif", [] { return GifFirstFrame(false); }},
        {"interlaced-first-frame.GIF", [] { return GifFirstFrame(true); }},
        {"rgb8.tif", [&] { return TiffOf(3, 8, directory.path()); }},
        {"rgba8.tiff", [&] { return TiffOf(4, 8, directory.path()); }},
        {"rgb16.TIFF", [&] { return TiffOf(3, 16, directory.path()); }},
        {"lossless.webp", [] { return WebPLossless(); }},
        {"plain.jpg", [] { return JpegOriented(1); }},
        {"mirrored.jpeg", [] { return JpegOriented(2); }},
        {"half-turned.JPG", [] { return JpegOriented(3); }},
        {"upside-down.jpg", [] { return JpegOriented(4); }},
        {"transposed.jpg", [] { return JpegOriented(5); }},
        {"turned-right.jpg", [] { return JpegOriented(6); }},
        {"transversed.jpg", [] { return JpegOriented(7); }},
        {"turned-left.jpg", [] { return JpegOriented(8); }},
    };
    for (const Row& row : rows) {
        const Made made = row.make();
        const fs::path source = directory / row.name;
        const fs::path reference = directory / "reference.bmp";
        WriteFile(source, made.bytes);
        WriteFile(reference, ReferenceBmp(made.expected));
        // Source and reference both go through the driver, so a difference points to the decoding
        // and not to the colour reduction, which other tests have to judge.
        for (const std::string transcolor : {"0", "1"}) {
            const Conversion converted = Convert(source, transcolor);
            const Conversion expected = Convert(reference, transcolor);
            const std::string count = transcolor == "0" ? "256" : "16";
            const std::string stem = fs::path(row.name).stem().string();
            EXPECT_EQ(converted.outcome, FileOutcome::Converted) << row.name;
            // The line says "(Full)" for grey and palette pictures too: whatever the source's own
            // depth, it is handled as true colour.
            EXPECT_EQ(converted.lines, std::vector<std::string>{"selected " + std::string(row.name) + "(Full)->" + stem + count + ".bmp(" + count + ")"})
                << row.name;
            // Two empty outputs would compare equal, so the reference must have produced a file
            // before the comparison means anything.
            ASSERT_FALSE(expected.output.empty()) << row.name;
            // Compared inside EXPECT_TRUE so that a mismatch prints the name and colour count and
            // not two whole files.
            EXPECT_TRUE(converted.output == expected.output) << row.name << " to " << count << " colours";
        }
        EXPECT_EQ(ReadFile(source), made.bytes) << row.name << ": the source stays";
    }
}

TEST(ForeignSources, TheContentDecidesWhatAFileIsRead)
{
    TemporaryDirectory directory;
    const Made png = PngOfChannels(2, 8, false);
    // The headers and pixels are left intact and only the two signature bytes change; the row
    // "no-bm.bmp" expects such a file to convert.
    Bytes soundHeaderOtherSignature = TrueColourBmp(PhotoLike(5, 3));
    soundHeaderOtherSignature[0] = 'X';
    soundHeaderOtherSignature[1] = 'Y';
    std::string text(400, ' ');
    // The sentence with its line break is 44 characters long, so the index never reaches the
    // terminating zero.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = "the quick brown fox jumps over the lazy dog\n"[i % 44];
    Bytes randomBytes;
    // A fixed seed makes the same bytes on every run, and unsigned overflow wraps by definition.
    // Bits 23 to 30 are taken because the low bits of such a generator repeat after short cycles.
    for (std::uint32_t i = 0, state = 12345; i < 3000; ++i) {
        state = state * 1103515245 + 12345;
        randomBytes.push_back(static_cast<std::uint8_t>(state >> 23));
    }
    // Twenty bytes hold the signature, the first chunk's length and type, and the width, and end
    // before the height. The GIF below stops after the first byte of its screen width.
    const Bytes truncatedPng(png.bytes.begin(), png.bytes.begin() + 20);
    const Bytes truncatedGif = {'G', 'I', 'F', '8', '9', 'a', 13};

    struct Row {
        const char* name;
        Bytes bytes;
        OutputNaming naming;
        FileOutcome outcome;
        std::vector<std::string> lines;
        const char* output;  // the file written, or nothing
    };
    // Three refusals are told apart: unknown or broken content gets the line for an unsupported
    // format, a file of four bytes gets the line that it cannot be read, and BMPs of 1, 2 or 64
    // bits are passed over without any line. The Overwrite rows show that a PNG is not replaced,
    // even under a .bmp name.
    const Row rows[] = {
        {"png-named.bmp", png.bytes, OutputNaming::AppendCount, FileOutcome::Converted,
         {"selected png-named.bmp(Full)->png-named256.bmp(256)"}, "png-named256.bmp"},
        {"overwrite.png", png.bytes, OutputNaming::Overwrite, FileOutcome::Converted,
         {"selected overwrite.png(Full)->overwrite256.bmp(256)"}, "overwrite256.bmp"},
        {"png-named-overwrite.bmp", png.bytes, OutputNaming::Overwrite, FileOutcome::Converted,
         {"selected png-named-overwrite.bmp(Full)->png-named-overwrite256.bmp(256)"}, "png-named-overwrite256.bmp"},
        {"bmp-named.png", TrueColourBmp(PhotoLike(5, 3)), OutputNaming::AppendCount, FileOutcome::Converted,
         {"selected bmp-named.png(Full)->bmp-named256.bmp(256)"}, "bmp-named256.bmp"},
        {"no-bm.bmp", soundHeaderOtherSignature, OutputNaming::AppendCount, FileOutcome::Converted,
         {"selected no-bm.bmp(Full)->no-bm256.bmp(256)"}, "no-bm256.bmp"},
        {"random.bmp", randomBytes, OutputNaming::AppendCount, FileOutcome::Failed, {"selected random.bmpは対応していない形式です。"}, nullptr},
        {"text.bmp", Bytes(text.begin(), text.end()), OutputNaming::AppendCount, FileOutcome::Failed,
         {"selected text.bmpは対応していない形式です。"}, nullptr},
        {"truncated.png", truncatedPng, OutputNaming::AppendCount, FileOutcome::Failed, {"selected truncated.pngは対応していない形式です。"}, nullptr},
        {"truncated.gif", truncatedGif, OutputNaming::AppendCount, FileOutcome::Failed, {"selected truncated.gifは対応していない形式です。"}, nullptr},
        {"one-bit.bmp", HeadersOnlyBmp(8, 8, 1), OutputNaming::AppendCount, FileOutcome::PassedOver, {}, nullptr},
        {"two-bits.bmp", HeadersOnlyBmp(8, 8, 2), OutputNaming::AppendCount, FileOutcome::PassedOver, {}, nullptr},
        {"sixty-four-bits.bmp", HeadersOnlyBmp(8, 8, 64), OutputNaming::AppendCount, FileOutcome::PassedOver, {}, nullptr},
        {"short.bmp", Bytes{'B', 'M', 0, 0}, OutputNaming::AppendCount, FileOutcome::Failed, {"selected short.bmpは読み込めません。"}, nullptr},
    };
    for (const Row& row : rows) {
        const fs::path source = directory / row.name;
        WriteFile(source, row.bytes);
        // Taken after the source is written and before the conversion, so comparing whole listings
        // also catches a stray file left beside the output.
        const auto before = std::set<fs::path>(fs::directory_iterator(directory.path()), fs::directory_iterator());
        const Conversion conversion = Convert(source, "0", row.naming);
        EXPECT_EQ(conversion.outcome, row.outcome) << row.name;
        EXPECT_EQ(conversion.lines, row.lines) << row.name;
        EXPECT_EQ(ReadFile(source), row.bytes) << row.name << ": the source stays";
        const auto after = std::set<fs::path>(fs::directory_iterator(directory.path()), fs::directory_iterator());
        std::set<fs::path> expected = before;
        if (row.output != nullptr)
            expected.insert(directory / row.output);
        EXPECT_EQ(after, expected) << row.name;
        // Output and source are both removed, so each row starts in an empty directory and cannot
        // find a file from the row before.
        for (const fs::path& path : after)
            if (path != source && before.count(path) == 0)
                fs::remove(path);
        fs::remove(source);
    }
}

}  // namespace
}  // namespace pirokel::test
