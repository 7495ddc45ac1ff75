// Written files decoded by another program (ImageMagick) give the picture's
// colours: proof that headers, colour tables, row order, padding and nibble
// order are what other readers expect. Those tests skip, by name, where
// ImageMagick is not installed. A file ImageMagick wrote is read from the
// repository with its committed reading (tests/data/imagemagick-rle8), so how
// today's ImageMagick writes or reads does not change it.
#include "WorkspaceFixtures.h"

#include "core/BitmapFiles.h"
#include "reduce/Reducer.h"
#include "tests/support/PeerDecoder.h"
#include "tests/support/ReferencePixels.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace pirokel::test {
namespace {

using enum ReductionForm;
const std::filesystem::path runLengthFolder = PIROKEL_IMAGEMAGICK_RLE8_DIR;
// Colours chosen so that the result is exact on every path: few colours, and
// each in its own 16-colour bin.
Picture TestPicture(int width, int height)
{
    const Colour colours[] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {240, 240, 240}, {100, 100, 30}, {30, 90, 160}, {170, 40, 200}};
    Picture picture = MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.at(x, y) = colours[(x * 3 + y * 5 + x * y) % 7];
    return picture;
}

// Every pixel of a written 4-bit file decodes to the colour of its palette
// entry as written.
void ExpectPixelsDecodeToTheirEntries(const std::filesystem::path& convert, const std::filesystem::path& fourBit,
                                      int width, int height, const std::filesystem::path& raw)
{
    const std::vector<Colour> decoded = DecodeWithImageMagick(convert, fourBit, raw);
    ASSERT_EQ(decoded.size(), static_cast<std::size_t>(width * height));
    const Bytes out = ReadFile(fourBit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto byte = static_cast<std::size_t>(118 + (height - 1 - y) * PackedStride(width) + x / 2);
            const std::size_t index = x % 2 ? out[byte] & 15u : out[byte] >> 4u;
            const Colour entry{out[54 + 4 * index + 2], out[54 + 4 * index + 1], out[54 + 4 * index]};
            EXPECT_EQ(decoded[static_cast<std::size_t>(y * width + x)], entry) << x << "," << y;
        }
}

// The picture of a loaded 8-bit source, top row first.
std::vector<Colour> LoadedIndexedPicture(const ConversionWorkspace& w)
{
    const int width = w.infoHeader.biWidth;
    const int height = w.infoHeader.biHeight;
    std::vector<Colour> loaded;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const RGBQUAD& entry = w.palette256[w.sourcePixels[static_cast<std::size_t>(y * IndexedStride(width) + x)]];
            loaded.push_back({entry.rgbRed, entry.rgbGreen, entry.rgbBlue});
        }
    return loaded;
}

class IndependentDecoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!convert)
            GTEST_SKIP() << "ImageMagick (/usr/bin/convert) is not installed: written files are not read by another decoder "
                            "(scripts/install-test-deps.sh installs it)";
    }
    const std::optional<std::filesystem::path> convert = FindImageMagick();
    TemporaryDirectory directory;
    std::unique_ptr<ConversionWorkspace> w = NewWorkspace();
    Reducer reducer;
};

TEST_F(IndependentDecoder, TrueColourOutputsDecodeToThePicture)
{
    for (int width : {1, 5, 6, 7, 33}) {
        SCOPED_TRACE(width);
        const Picture picture = TestPicture(width, 4);
        const std::string source = (directory / "s.bmp").string();
        WriteFile(source, TrueColourBmp(picture));

        ASSERT_TRUE(LoadTrueColourSource(*w, source));
        ReduceToPalette(*w, {TrueColourTo256}, reducer);
        ASSERT_TRUE(WriteBitmap8(*w, (directory / "s256.bmp").string()));
        EXPECT_EQ(DecodeWithImageMagick(*convert, directory / "s256.bmp", directory / "a.rgb"), picture.pixels);

        ASSERT_TRUE(LoadTrueColourSource(*w, source));
        ReduceToPalette(*w, {TrueColourTo16}, reducer);
        ASSERT_TRUE(WriteBitmap4(*w, (directory / "s16.bmp").string()));
        EXPECT_EQ(DecodeWithImageMagick(*convert, directory / "s16.bmp", directory / "b.rgb"), picture.pixels);
    }
}

TEST_F(IndependentDecoder, IndexedOutputsDecodeToThePicture)
{
    // Twenty colours in use, so the popularity path runs.
    std::vector<RGBQUAD> table;
    for (int i = 0; i < 20; ++i)
        table.push_back(Quad((i % 8) * 32 + 5, (i / 8) * 64 + 9, 200, 0));
    for (int width : {3, 9}) {
        std::vector<std::uint8_t> indices;
        Picture expected = MakePicture(width, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < width; ++x) {
                const auto index = static_cast<std::size_t>((y * width + x) % 20);
                indices.push_back(static_cast<std::uint8_t>(index));
                expected.at(x, y) = {table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue};
            }
        const std::string source = (directory / "i.bmp").string();
        WriteFile(source, IndexedBmp(width, 8, table, indices));
        ASSERT_TRUE(LoadIndexedSource(*w, source));
        ReduceToPalette(*w, {IndexedTo16}, reducer);
        ASSERT_GT(w->colourCount, 15) << "the popularity and mapping passes ran";
        ASSERT_TRUE(WriteBitmap4(*w, (directory / "i16.bmp").string()));
        ExpectPixelsDecodeToTheirEntries(*convert, directory / "i16.bmp", width, 8, directory / "i.rgb");
    }
}

// ImageMagick writes an 8-bit picture whose width is not a multiple of 4 as
// run-length data whose rows carry their padding as pixels past the width;
// the committed file is such a picture, 70 pixels wide.
TEST(FileWrittenByImageMagick, RunLengthDataLoadsAsImageMagickReadsIt)
{
    const Bytes bytes = ReadFile(runLengthFolder / "picture.bmp");
    ASSERT_GE(bytes.size(), 54u);
    ASSERT_EQ(bytes[18], 70) << "width";
    ASSERT_EQ(bytes[28], 8) << "bit count";
    ASSERT_EQ(bytes[30], 1) << "run-length data";
    const std::optional<ReferencePixels> reference = ReadReferencePixels(runLengthFolder / "picture.ppm");
    ASSERT_TRUE(reference) << "tests/data/make-reference-pixels.py makes " << runLengthFolder / "picture.ppm";

    auto w = NewWorkspace();
    ASSERT_TRUE(LoadIndexedSource(*w, (runLengthFolder / "picture.bmp").string()));
    ASSERT_EQ(w->infoHeader.biWidth, reference->width);
    ASSERT_EQ(w->infoHeader.biHeight, reference->height);
    EXPECT_EQ(LoadedIndexedPicture(*w), reference->colours);
}

TEST_F(IndependentDecoder, RunLengthFileWrittenByImageMagickConvertsToAFileItReads)
{
    ASSERT_TRUE(LoadIndexedSource(*w, (runLengthFolder / "picture.bmp").string()));
    const int width = w->infoHeader.biWidth;
    const int height = w->infoHeader.biHeight;
    ReduceToPalette(*w, {IndexedTo16}, reducer);
    ASSERT_GT(w->colourCount, 15) << "the popularity and mapping passes ran";
    ASSERT_TRUE(WriteBitmap4(*w, (directory / "picture16.bmp").string()));
    ExpectPixelsDecodeToTheirEntries(*convert, directory / "picture16.bmp", width, height, directory / "picture16.rgb");
}

}  // namespace
}  // namespace pirokel::test
