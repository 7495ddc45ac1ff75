// 16- and 32-bit sources are true-colour sources: dropped after an earlier
// file in the same run, each layout gives the log, the output and the
// carried-over palettes that its canonical 24-bit twin (the same picture,
// each channel widened to 8 bits by rounding) gives, under 256 and under 16
// colours.
#include "FakeDriverShell.h"

#include "driver/ConversionDriver.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pirokel::test {
namespace {

struct MaskedCase {
    const char* name;
    MaskedForm form;
    std::array<std::uint32_t, 3> colourMasks;  // red, green, blue, as the file's layout means them
};

const MaskedCase cases[] = {
    {"16 bits, 5-5-5", {16, 40, 0}, {0x7C00, 0x03E0, 0x001F}},
    {"16 bits, 5-6-5 bit fields", {16, 40, 3, {0xF800, 0x07E0, 0x001F}}, {0xF800, 0x07E0, 0x001F}},
    {"16 bits, 2-3-1 bit fields", {16, 40, 3, {0x30, 0x0E, 0x01}}, {0x30, 0x0E, 0x01}},
    {"16 bits, 4-4-4 and alpha after a 40-byte header", {16, 40, 6, {0x0F00, 0x00F0, 0x000F, 0xF000}}, {0x0F00, 0x00F0, 0x000F}},
    {"16 bits, 12-byte header", {16, 12, 0}, {0x7C00, 0x03E0, 0x001F}},
    {"16 bits, top-down, 124-byte header", {16, 124, 3, {0x7C00, 0x03E0, 0x001F}, true}, {0x7C00, 0x03E0, 0x001F}},
    {"16 bits, colour table (not read)", {16, 40, 3, {0xF800, 0x07E0, 0x001F}, false, 256}, {0xF800, 0x07E0, 0x001F}},
    {"32 bits, blue, green, red, unused", {32, 40, 0}, {0xFF0000, 0xFF00, 0xFF}},
    {"32 bits, 12-byte header", {32, 12, 0}, {0xFF0000, 0xFF00, 0xFF}},
    {"32 bits, 10-10-10-2 in a 124-byte header", {32, 124, 3, {0x3FF00000, 0x000FFC00, 0x3FF, 0xC0000000}}, {0x3FF00000, 0x000FFC00, 0x3FF}},
    {"32 bits, red lowest, 108-byte header", {32, 108, 3, {0xFF, 0xFF00, 0xFF0000}}, {0xFF, 0xFF00, 0xFF0000}},
    {"32 bits, alpha after a 40-byte header", {32, 40, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}, {0xFF0000, 0xFF00, 0xFF}},
    {"32 bits, bit fields in a 52-byte header", {32, 52, 3, {0xFF000000, 0xFF00, 0xFF}}, {0xFF000000, 0xFF00, 0xFF}},
    {"32 bits, top-down, 56-byte header with alpha", {32, 56, 3, {0xFF00, 0xFF0000, 0xFF000000, 0xFF}, true}, {0xFF00, 0xFF0000, 0xFF000000}},
    {"32 bits, 7-18-7 bit fields", {32, 40, 3, {0xFE000000, 0x01FFFF80, 0x7F}}, {0xFE000000, 0x01FFFF80, 0x7F}},
    {"32 bits, no blue bits", {32, 40, 3, {0xFFF00000, 0x000FFF00, 0}}, {0xFFF00000, 0x000FFF00, 0}},
};

constexpr int width = 19;  // odd, so that rows of both bit counts carry padding
constexpr int height = 17;

// Every pixel value a different mix of bits, unused and alpha bits included:
// enough colours for the popularity pass under 256 where the masks allow.
std::vector<std::uint32_t> PixelValues(std::uint16_t bitCount)
{
    std::vector<std::uint32_t> pixels;
    std::uint32_t state = 0x9E3779B9;
    for (int i = 0; i < width * height; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixels.push_back(bitCount == 16 ? state & 0xFFFF : state);
    }
    return pixels;
}

Bytes TwinOf(const MaskedCase& row, const std::vector<std::uint32_t>& pixels)
{
    Picture picture = MakePicture(width, height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        picture.pixels[i] = MaskedColour(pixels[i], row.colourMasks);
    Bytes twin = TrueColourBmp(picture);
    if (row.form.headerSize == 12)  // the 12-byte header has no resolution fields: they read as 0
        std::fill(twin.begin() + 38, twin.begin() + 46, 0);
    return twin;
}

// An 8-bit file with 40 colours and reserved bytes set, converted first, so
// that the palettes carry entries over into the file after it.
Bytes EarlierFile()
{
    std::vector<RGBQUAD> table;
    for (int i = 0; i < 256; ++i)
        table.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i ^ 0x55)});
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < 8 * 5; ++i)
        indices.push_back(static_cast<std::uint8_t>(i));
    return IndexedBmp(8, 5, table, indices);
}

struct RunResult {
    std::vector<std::string> calls;
    FileOutcome outcome = FileOutcome::Failed;
    Bytes output;
};

// One run: the earlier file, then the picture as "pic.bmp".
RunResult ConvertAfterAnEarlierFile(const Bytes& picture, const std::string& transcolor)
{
    TemporaryDirectory directory;
    WriteFile(directory / "earlier.bmp", EarlierFile());
    WriteFile(directory / "pic.bmp", picture);
    auto workspace = std::make_unique<ConversionWorkspace>();
    FakeDriverShell shell;
    shell.transcolor = {transcolor};
    ConversionDriver driver(*workspace, shell);
    RunResult result;
    driver.ConvertDroppedFile((directory / "earlier.bmp").string());
    result.outcome = driver.ConvertDroppedFile((directory / "pic.bmp").string());
    result.calls = shell.calls;
    const auto output = directory / (transcolor == "0" ? "pic256.bmp" : "pic16.bmp");
    if (std::filesystem::exists(output))
        result.output = ReadFile(output);
    return result;
}

TEST(MaskedSources, ConvertByteForByteAsTheirTwentyFourBitTwins)
{
    for (const MaskedCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint32_t> pixels = PixelValues(row.form.bitCount);
        const Bytes source = MaskedBmp(row.form, width, height, pixels);
        const Bytes twin = TwinOf(row, pixels);
        for (const std::string transcolor : {"0", "1"}) {
            SCOPED_TRACE("Transcolor=" + transcolor);
            const RunResult expected = ConvertAfterAnEarlierFile(twin, transcolor);
            ASSERT_EQ(expected.outcome, FileOutcome::Converted);
            const RunResult actual = ConvertAfterAnEarlierFile(source, transcolor);
            EXPECT_EQ(actual.outcome, FileOutcome::Converted);
            EXPECT_EQ(actual.calls, expected.calls);
            EXPECT_EQ(actual.output, expected.output);
        }
    }
}

TEST(MaskedSources, RefusedMasksGetTheirLineAloneAndNothingIsWritten)
{
    const Bytes overlapping = MaskedBmp({16, 40, 3, {0x7E00, 0x03E0, 0x001F}}, 2, 2, {1, 2, 3, 4});
    const RunResult result = ConvertAfterAnEarlierFile(overlapping, "0");
    EXPECT_EQ(result.outcome, FileOutcome::Failed);
    ASSERT_FALSE(result.calls.empty());
    EXPECT_EQ(result.calls.back(), "selected pic.bmpは対応していない形式です。");
    EXPECT_EQ(std::count_if(result.calls.begin(), result.calls.end(), [](const std::string& call) { return call.starts_with("selected pic.bmp"); }), 1);
    EXPECT_TRUE(result.output.empty());
}

}  // namespace
}  // namespace pirokel::test
