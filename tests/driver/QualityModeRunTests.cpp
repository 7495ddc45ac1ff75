// The palette and dithering settings in a run of files: a file converted in a
// quality mode leaves the palettes that the design carries from file to file
// as they were, so that the files after it come out byte for byte as if it had
// not been in the run.
#include "FakeDriverShell.h"

#include "driver/ConversionDriver.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/PictureEncoders.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pirokel::test {
namespace {

struct RunFile {
    std::string name;
    Bytes bytes;
    std::string transcolor, palette, dither;
    int colours;  // of the output
};

// Every output of the run, by its source's name.
std::map<std::string, Bytes> ConvertRun(const std::vector<RunFile>& files)
{
    TemporaryDirectory directory;
    auto workspace = std::make_unique<ConversionWorkspace>();
    FakeDriverShell shell;
    ConversionDriver driver(*workspace, shell);
    std::map<std::string, Bytes> outputs;
    for (const RunFile& file : files) {
        const std::string path = (directory / file.name).string();
        WriteFile(path, file.bytes);
        shell.transcolor = {file.transcolor};
        shell.palette = file.palette;
        shell.dither = file.dither;
        EXPECT_EQ(driver.ConvertDroppedFile(path), FileOutcome::Converted) << file.name;
        outputs[file.name] = ReadFile(OutputPathWithColourCount(path, file.colours));
    }
    return outputs;
}

// Far more colours than 256: every pixel its own.
Bytes Gradient(int seed)
{
    Picture picture = MakePicture(40, 30);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = {static_cast<std::uint8_t>(x * 6 + seed), static_cast<std::uint8_t>(y * 8 + seed),
                                static_cast<std::uint8_t>((x + y) * 3 + 2 * seed)};
    return TrueColourBmp(picture);
}

// The same kind of picture as a PNG, which the driver decodes its own way.
Bytes GradientPng()
{
    const int width = 40, height = 30;
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            samples.insert(samples.end(), {static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(255 - y * 7),
                                           static_cast<std::uint8_t>(x * y % 256)});
    return PngBytes({width, height, 2, 8, false, {}, {}}, samples);
}

// Five colours: the exact pass's result, whose colour table shows every
// entry the earlier files left beyond them.
Bytes FewColours()
{
    const Colour colours[] = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {90, 90, 90}};
    Picture picture = MakePicture(5, 4);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = colours[(x + y) % 5];
    return TrueColourBmp(picture);
}

// An 8-bit picture of every index of a full colour table.
Bytes FullTable()
{
    std::vector<RGBQUAD> table;
    for (int i = 0; i < 256; ++i)
        table.push_back({static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i), 0});
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < 256; ++i)
        indices.push_back(static_cast<std::uint8_t>(i));
    return IndexedBmp(16, 16, table, indices);
}

// An 8-bit picture of a four-entry table: the exact pass, whose 16-colour
// table shows the entries the earlier files left in palette16.
Bytes ShortTable()
{
    const std::vector<RGBQUAD> table{{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {40, 40, 40, 0}};
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < 12; ++i)
        indices.push_back(static_cast<std::uint8_t>(i % 4));
    return IndexedBmp(4, 3, table, indices);
}

TEST(QualityModeRun, LaterFilesConvertAsIfTheQualityModeFileHadNotBeenThere)
{
    // A: the design's conversions that fill palette256 and palette16.
    const std::vector<RunFile> before{
        {"a256.bmp", Gradient(0), "0", "0", "0", 256},
        {"a16.bmp", Gradient(5), "1", "0", "0", 16},
    };
    // B: every way a quality mode writes the palettes, an 8-bit load included.
    const std::vector<RunFile> quality{
        {"b-indexed.bmp", FullTable(), "0", "1", "1", 16},
        {"b-indexed-histogram.bmp", FullTable(), "0", "0", "2", 16},
        {"b256.bmp", Gradient(40), "0", "1", "2", 256},
        {"b256-histogram.bmp", Gradient(80), "0", "0", "1", 256},
        {"b16.bmp", Gradient(120), "1", "1", "0", 16},
        {"b16-histogram.bmp", Gradient(20), "1", "0", "2", 16},
        {"b-foreign.png", GradientPng(), "0", "1", "1", 256},
    };
    // C: the design's conversions that show what was carried to them.
    const std::vector<RunFile> after{
        {"c256.bmp", FewColours(), "0", "0", "0", 256},
        {"c-indexed.bmp", ShortTable(), "0", "", "", 16},
        {"c16.bmp", Gradient(60), "1", "0", "0", 16},
    };
    const auto run = [](std::vector<std::vector<RunFile>> parts) {
        std::vector<RunFile> files;
        for (const auto& part : parts)
            files.insert(files.end(), part.begin(), part.end());
        return ConvertRun(files);
    };
    const auto withQuality = run({before, quality, after});
    const auto without = run({before, after});
    for (const RunFile& file : after)
        EXPECT_EQ(withQuality.at(file.name), without.at(file.name)) << file.name;

    // The same files in the design's mode do reach C's colour tables: the
    // comparison above would see a quality mode that left its palettes.
    std::vector<RunFile> designed = quality;
    for (RunFile& file : designed)
        file.palette = file.dither = "0";
    const auto withDesign = run({before, designed, after});
    EXPECT_NE(withDesign.at("c256.bmp"), without.at("c256.bmp"));
    EXPECT_NE(withDesign.at("c-indexed.bmp"), without.at("c-indexed.bmp"));
}

}  // namespace
}  // namespace pirokel::test
