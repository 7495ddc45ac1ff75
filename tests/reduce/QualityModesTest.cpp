// The quality palette and the two ditherings against their literal rendering,
// on pictures large enough to be split across threads, with one thread and
// with several; and the promises a user sees: colours that fit are kept,
// flat fills and pictures drawn in the palette's colours are left alone, and
// ordered dithering depends only on position and colour.
#include "QualityReferenceModel.h"
#include "tests/core/WorkspaceFixtures.h"

#include "reduce/ErrorDiffusion.h"
#include "reduce/ReductionPathTraits.h"
#include "reduce/QualityMapping.h"
#include "reduce/QualityPalette.h"
#include "reduce/WorkerThreads.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace pirokel::test {
namespace {

// Saturates instead of wrapping. FlatArt at 2350 rows computes a green of up to 100 + 292 = 392,
// which becomes 255 here; a bare cast would give 136 and put a jump in the gradient.
std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Smooth shading with noise and a few small saturated spots: the bins
// overflow every palette.
Picture Photo(int width, int height, unsigned seed)
{
    // The raw output of mt19937 is fixed by the C++ standard, and it is reduced with % rather than
    // a library distribution, so a seed gives the same picture with any standard library.
    std::mt19937 random(seed);
    Picture p = MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // One draw per pixel, from -4 to 4, is shared by the three channels, so the noise
            // shifts brightness more than hue. The pixels that become spots draw as well.
            const int n = static_cast<int>(random() % 9) - 4;
            p.at(x, y) = {Byte(40 + 180 * x / width + n), Byte(90 + 120 * y / height + n), Byte(200 - 150 * (x + y) / (width + height) + n)};
            // Blocks of 7 by 5 pixels whose column and row numbers add up to a multiple of 53 turn
            // red. At 520 by 380 the sums run from 0 to 149, so 0, 53 and 106 match.
            if ((x / 7 + y / 5) % 53 == 0)
                p.at(x, y) = {230, Byte(20 + n), Byte(30 + n)};
        }
    return p;
}

// Flat shapes with blended edges under a shaded band: many colours, a few of
// them covering most of the picture.
Picture FlatArt(int width, int height)
{
    // The background colour is written red first here. ErrorDiffusionLeavesTheFlatFillsOfArtAlone
    // looks for it, and for the green of the disc, as literals, so changing either fill means
    // changing that test too.
    Picture p = MakePicture(width, height, {40, 120, 210});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The shapes are drawn in order and later ones win: this band, then the disc with its
            // ring, then the strip. In the picture of 40 by 2350 the strip lies across the disc,
            // so there the order shows.
            if (y < height / 8)
                p.at(x, y) = {Byte(255 * x / width), Byte(100 + y), Byte(255 - 255 * x / width)};
            // Squared distance from the disc's centre, compared with squared radii so that no root
            // is needed. At 520 by 380 the centre is (173, 190) and the radius 126.
            const int d = (x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2);
            const int r = height / 3;
            if (d < r * r)
                p.at(x, y) = {0, 122, 61};
            else if (d < (r + 4) * (r + 4)) {
                // Sixteen blending steps across a ring four pixels wide. With r = 126 the ring
                // spans 15876 to 16900 in squared distance; d = 16388 gives t = 8 and the colour
                // {20, 121, 135}. Step 0 is the disc's own colour, and step 15 stops short of the
                // background.
                const int t = (d - r * r) * 16 / ((r + 4) * (r + 4) - r * r);
                p.at(x, y) = {Byte(40 * t / 16), Byte(122 + (120 - 122) * t / 16), Byte(61 + (210 - 61) * t / 16)};
            }
            // The low four bits of x give the strip 16 greens, 200 to 215, so close neighbours
            // compete for few entries.
            if (x > 2 * width / 3 && y > height / 4 && y < height / 4 + 30)
                p.at(x, y) = {250, Byte(200 + (x & 15)), 40};
        }
    return p;
}

// Indexed counterpart of the pictures above: a table of random colours and far more than 16
// indices in use, so a reduction to 16 entries has real choices to make.
void PutIndexedRegions(ConversionWorkspace& w, int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<RGBQUAD> table(256);
    for (auto& q : table)
        q = Quad(static_cast<int>(random() & 0xFF), static_cast<int>(random() & 0xFF), static_cast<int>(random() & 0xFF));
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width * height));
    // Blocks of 9 by 11 pixels step the index by 7 across and 3 down, and noise adds 0 to 2.
    // Column 20, row 25 gives 2 * 7 + 2 * 3 = 20, hence 20 to 22. The mask wraps the sum, which
    // passes 255 in wide or tall pictures.
    for (int i = 0; i < width * height; ++i)
        indices[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(((i % width) / 9 * 7 + (i / width) / 11 * 3 + static_cast<int>(random() % 3)) & 0xFF);
    PutIndexed(w, width, height, table, indices);
}

enum class Scene { Photo, FlatArt, Indexed };

void PutScene(ConversionWorkspace& w, Scene scene)
{
    // Three row bands of the minimum size and a bit.
    constexpr int width = 520, height = 380;
    if (scene == Scene::Photo)
        PutTrueColour(w, Photo(width, height, 5));
    else if (scene == Scene::FlatArt)
        PutTrueColour(w, FlatArt(width, height));
    else
        PutIndexedRegions(w, width, height, 9);
}

// Runs the engine's pass for dither with the palette it found.
void EngineMapping(ConversionWorkspace& w, ReductionForm form, WorkerThreads& workers, const Palette& palette, Dither dither,
                   PictureCells cells = {})
{
    if (dither == Dither::None)
        MapToQualityPalette(w, form, workers, palette, cells);
    else if (dither == Dither::ErrorDiffusion)
        MapWithErrorDiffusion(w, form, workers, palette, cells);
    else
        MapWithOrderedDither(w, form, workers, palette, cells);
}

// The reference moves the centres of a Diffused palette outwards from the mean colour, so the two
// uses give different palettes. Engine and reference must be asked for the same use, or their
// entries cannot be compared.
PaletteUse UseFor(Dither dither) { return dither == Dither::ErrorDiffusion ? PaletteUse::Diffused : PaletteUse::Nearest; }

// Returns a copy, because the tests overwrite the same output buffer with the next mapping while
// they still hold the earlier result.
std::vector<std::uint8_t> OutputBytes(const ConversionWorkspace& w) { return {w.outputPixels.bytes().begin(), w.outputPixels.bytes().end()}; }

void ExpectSamePalette(const Palette& engine, const Palette& reference)
{
    // A fatal failure leaves this helper before the loop can compare entries that one palette
    // lacks; the calling test goes on. The order of the entries matters too, since the output
    // stores their indices.
    ASSERT_EQ(engine.size, reference.size);
    for (std::size_t e = 0; e < static_cast<std::size_t>(engine.size); ++e)
        EXPECT_TRUE(engine.colours[e] == reference.colours[e]) << "entry " << e;
}

struct EngineCase {
    const char* name;
    Scene scene;
    ReductionForm form;
};

class QualityEngineMatchesReference : public testing::TestWithParam<EngineCase> {};

TEST_P(QualityEngineMatchesReference, WithOneThreadAndWithSeveral)
{
    const EngineCase& c = GetParam();
    auto w = NewWorkspace();
    PutScene(*w, c.scene);
    for (const Dither dither : {Dither::None, Dither::ErrorDiffusion, Dither::Ordered}) {
        // Built again for each dithering, since the use passed in changes the entries.
        const Palette reference = ReferenceQualityPalette(*w, c.form, UseFor(dither));
        // The scene must fill the palette. A picture with fewer colours would take the shortcut
        // that copies them, and the splitting and clustering would go untested.
        EXPECT_EQ(reference.size, TraitsOf(c.form).paletteSize);
        // Writes to the workspace's own outputPixels, the buffer the engine fills below, so the
        // bytes are copied out before the engine runs.
        ReferenceQualityMapping(*w, c.form, reference, dither);
        const std::vector<std::uint8_t> expected = OutputBytes(*w);
        // With one thread the mapping finds its cells as it meets them;
        // with six, the picture's cells are filled first.
        for (const int parts : {1, 6}) {
            SCOPED_TRACE("dither " + std::to_string(static_cast<int>(dither)) + ", parts " + std::to_string(parts));
            WorkerThreads workers(parts);
            std::vector<std::int32_t> cells;
            const Palette engine = BuildQualityPalette(*w, c.form, workers, UseFor(dither), &cells);
            ExpectSamePalette(engine, reference);
            // Cells belong to true colour sources; for an indexed source the builder has to leave
            // the vector empty.
            EXPECT_EQ(cells.empty(), TraitsOf(c.form).indexedSource);
            // Shrinks the output to a single byte, so that the reference's result, or that of the
            // previous thread count, cannot pass for the engine's.
            w->outputPixels.AssignZeroed(1);
            EngineMapping(*w, c.form, workers, engine, dither, parts > 1 ? PictureCells(cells) : PictureCells());
            EXPECT_TRUE(OutputBytes(*w) == expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, QualityEngineMatchesReference,
                         testing::Values(EngineCase{"PhotoTo256", Scene::Photo, ReductionForm::TrueColourTo256},
                                         EngineCase{"PhotoTo16", Scene::Photo, ReductionForm::TrueColourTo16},
                                         EngineCase{"FlatArtTo256", Scene::FlatArt, ReductionForm::TrueColourTo256},
                                         EngineCase{"FlatArtTo16", Scene::FlatArt, ReductionForm::TrueColourTo16},
                                         EngineCase{"IndexedTo16", Scene::Indexed, ReductionForm::IndexedTo16}),
                         [](const auto& row) { return std::string(row.param.name); });

// Error diffusion's two walks against the literal rendering on a tall
// picture of ten bands, the last one short: side by side, one thread takes
// them in two groups of five, three threads in groups of three and four.
struct WalkScene {
    const char* name;
    Scene scene;
    ReductionForm form;
};
const WalkScene walkScenes[] = {{"PhotoTo256", Scene::Photo, ReductionForm::TrueColourTo256},
                                {"FlatArtTo16", Scene::FlatArt, ReductionForm::TrueColourTo16},
                                {"IndexedTo16", Scene::Indexed, ReductionForm::IndexedTo16}};
struct NamedWalk {
    const char* name;
    DiffusionWalk walk;
};
const NamedWalk walks[] = {{"BandByBand", DiffusionWalk::BandByBand}, {"SideBySide", DiffusionWalk::SideBySide}, {"Fastest", DiffusionWalk::Fastest}};

class ErrorDiffusionWalkMatchesReference : public testing::TestWithParam<std::tuple<WalkScene, NamedWalk>> {};

TEST_P(ErrorDiffusionWalkMatchesReference, WithOneThreadAndWithSeveral)
{
    const auto& [c, walk] = GetParam();
    // Fastest is not skipped: it has to give the reference's bytes on a processor without those
    // registers as well.
    if (walk.walk == DiffusionWalk::SideBySide && !SideBySideDiffusionAvailable())
        GTEST_SKIP() << "this processor has not the vector registers the side-by-side walk needs";
    // 2350 rows: nine bands of 256 and one of 46. The reference restarts its errors at the same
    // 256-row bands, with 16 lead rows before a band, so the band height here has to agree with
    // the model's.
    constexpr int width = 40, height = 9 * 256 + 46;
    auto w = NewWorkspace();
    if (c.scene == Scene::Photo)
        PutTrueColour(*w, Photo(width, height, 3));
    else if (c.scene == Scene::FlatArt)
        PutTrueColour(*w, FlatArt(width, height));
    else
        PutIndexedRegions(*w, width, height, 4);
    // The reference palette is handed to the engine's mapping, so a failure here points at the
    // diffusion walk and not at the palette builder.
    const Palette palette = ReferenceQualityPalette(*w, c.form, PaletteUse::Diffused);
    ReferenceQualityMapping(*w, c.form, palette, Dither::ErrorDiffusion);
    const std::vector<std::uint8_t> expected = OutputBytes(*w);
    for (const int parts : {1, 3}) {
        SCOPED_TRACE("parts " + std::to_string(parts));
        WorkerThreads workers(parts);
        w->outputPixels.AssignZeroed(1);
        MapWithErrorDiffusion(*w, c.form, workers, palette, {}, walk.walk);
        EXPECT_TRUE(OutputBytes(*w) == expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ErrorDiffusionWalkMatchesReference, testing::Combine(testing::ValuesIn(walkScenes), testing::ValuesIn(walks)),
                         [](const auto& row) { return std::string(std::get<0>(row.param).name) + std::get<1>(row.param).name; });

// The colour a stored output pixel stands for.
pirokel::Colour OutputColour(const ConversionWorkspace& w, ReductionForm form, const Palette& palette, std::int64_t x, std::int64_t y)
{
    // x and y count stored pixels, as in SourceColour, so the same pair names the same pixel in
    // both. Packed output holds the even pixel in the high half of a byte: x = 4 reads row[2] >> 4
    // and x = 5 reads row[2] & 15. The form must be the one the output was mapped with.
    const ReductionPathTraits traits = TraitsOf(form);
    const std::uint8_t* row = w.outputPixels.data() + y * OutputStride(w, traits);
    const int index = traits.packedOutput ? (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15) : row[x];
    return palette.colours[static_cast<std::size_t>(index)];
}

pirokel::Colour SourceColour(const ConversionWorkspace& w, ReductionForm form, std::int64_t x, std::int64_t y)
{
    const ReductionPathTraits traits = TraitsOf(form);
    const std::uint8_t* row = w.sourcePixels.data() + y * SourceStride(w, traits);
    // The stored order is blue, green, red, which is also the member order of pirokel::Colour; the
    // Colour used to draw pictures starts with red.
    if (traits.indexedSource) {
        const RGBQUAD& q = w.palette256[row[x]];
        return {q.rgbBlue, q.rgbGreen, q.rgbRed};
    }
    return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
}

// colours is both the number of colours put into the picture and the palette size expected back.
struct FitCase {
    const char* name;
    ReductionForm form;
    int colours;
};

class QualityModesKeepColoursThatFit : public testing::TestWithParam<FitCase> {};

TEST_P(QualityModesKeepColoursThatFit, WithEveryDithering)
{
    const FitCase& c = GetParam();
    auto w = NewWorkspace();
    constexpr int width = 300, height = 200;
    std::mt19937 random(3);
    if (c.form == ReductionForm::IndexedTo16) {
        // A full table, of which only some entries occur.
        std::vector<RGBQUAD> table(256);
        for (auto& q : table)
            q = Quad(static_cast<int>(random() & 0xFF), static_cast<int>(random() & 0xFF), static_cast<int>(random() & 0xFF));
        std::vector<std::uint8_t> indices(width * height);
        // Uses entries from 40 up, 40 to 55 for 16 colours, so a builder that took the first
        // entries of the table, or counted the unused ones, would fail.
        for (auto& i : indices)
            i = static_cast<std::uint8_t>(40 + random() % static_cast<unsigned>(c.colours));
        PutIndexed(*w, width, height, table, indices);
    } else {
        std::vector<Colour> set(static_cast<std::size_t>(c.colours));
        // The running number in the first channel keeps the colours distinct, whatever the random
        // channels give. This holds up to 256 colours.
        for (std::size_t i = 0; i < set.size(); ++i)
            set[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
        Picture p = MakePicture(width, height);
        // 60000 picks from at most 256 colours come to about 234 per colour, so the full set
        // occurs and the size check below can ask for equality.
        for (auto& pixel : p.pixels)
            pixel = set[random() % set.size()];
        PutTrueColour(*w, p);
    }
    WorkerThreads workers(4);
    for (const Dither dither : {Dither::None, Dither::ErrorDiffusion, Dither::Ordered}) {
        SCOPED_TRACE("dither " + std::to_string(static_cast<int>(dither)));
        const Palette palette = BuildQualityPalette(*w, c.form, workers, UseFor(dither));
        EXPECT_EQ(palette.size, c.colours);
        EngineMapping(*w, c.form, workers, palette, dither);
        // Mismatches are counted and checked once per dithering, so a broken mapping gives one
        // failure instead of up to 60000.
        int wrong = 0;
        for (std::int64_t y = 0; y < height; ++y)
            for (std::int64_t x = 0; x < width; ++x)
                wrong += !(OutputColour(*w, c.form, palette, x, y) == SourceColour(*w, c.form, x, y));
        EXPECT_EQ(wrong, 0);
    }
}

// Covers palettes filled to the last entry, where one colour too many would force a reduction, and
// one with 5 of 16 entries in use, whose size must stay 5.
INSTANTIATE_TEST_SUITE_P(Forms, QualityModesKeepColoursThatFit,
                         testing::Values(FitCase{"TrueColourWith256To256", ReductionForm::TrueColourTo256, 256},
                                         FitCase{"TrueColourWith16To16", ReductionForm::TrueColourTo16, 16},
                                         FitCase{"TrueColourWith5To16", ReductionForm::TrueColourTo16, 5},
                                         FitCase{"IndexedWith16To16", ReductionForm::IndexedTo16, 16}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(QualityModes, ASmallPatchOfAnotherHueKeepsAnEntryOfItsOwnAt16Colours)
{
    // An olive patch of 324 pixels in a smooth brown picture of 19200, with
    // a few far blue specks: in plain OKLab the patch lies only about four
    // hundredths from the browns' entries, less than the specks from theirs,
    // but its hue is another and it keeps an entry of its own.
    std::mt19937 random(4);
    // Called once per channel, so unlike in Photo the channels vary independently, by -3 to 3.
    // Braced initialisers are evaluated left to right, which keeps the sequence of draws fixed.
    auto noise = [&] { return static_cast<int>(random() % 7) - 3; };
    Picture p = MakePicture(160, 120);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.at(x, y) = {Byte(60 + 140 * x / p.width + noise()), Byte(40 + 100 * x / p.width + noise()), Byte(20 + 60 * y / p.height + noise())};
    const Colour olive{105, 100, 35};
    for (int y = 50; y < 68; ++y)
        for (int x = 100; x < 118; ++x)
            p.at(x, y) = {Byte(olive.red + noise()), Byte(olive.green + noise()), Byte(olive.blue + noise())};
    // Six single pixels from (7, 5) to (72, 50), left of the patch. They are much farther from the
    // browns in colour and compete with the patch: the reference grants size / 16 centres to such
    // details, which is one at 16 colours.
    for (int k = 0; k < 6; ++k)
        p.at(7 + 13 * k, 5 + 9 * k) = {40, 60, 160};
    auto w = NewWorkspace();
    PutTrueColour(*w, p);
    WorkerThreads workers(1);
    const Palette palette = BuildQualityPalette(*w, ReductionForm::TrueColourTo16, workers, PaletteUse::Nearest);
    // The channels are turned round because LabOf takes the blue-first colour. The target is the
    // patch's colour without its noise.
    const Lab patch = LabOf({olive.blue, olive.green, olive.red});
    std::int32_t nearest = std::numeric_limits<std::int32_t>::max();
    for (std::size_t e = 0; e < static_cast<std::size_t>(palette.size); ++e)
        nearest = std::min(nearest, SquaredDistance(LabOf(palette.colours[e]), patch));
    // Within about one CIEDE2000 unit.
    EXPECT_LE(nearest, (labOne / 100) * (labOne / 100));
}

TEST(QualityModes, ErrorDiffusionLeavesTheFlatFillsOfArtAlone)
{
    // The fills are entries of the quality palette (taken exactly, as flat
    // colours), so diffusion leaves them however much error the blended
    // edges and the gradient beside them spread.
    auto w = NewWorkspace();
    Picture art = FlatArt(520, 380);
    // Replaces the left 60 columns over the full height, including part of the disc, with a
    // gradient that few entries can match, so that error is there to spread towards the fills.
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < 60; ++x)
            art.at(x, y) = {Byte(x * 4), Byte(y * 255 / art.height), 128};
    PutTrueColour(*w, art);
    for (const ReductionForm form : {ReductionForm::TrueColourTo256, ReductionForm::TrueColourTo16}) {
        WorkerThreads workers(1);
        const Palette palette = BuildQualityPalette(*w, form, workers, PaletteUse::Diffused);
        MapWithErrorDiffusion(*w, form, workers, palette);
        int fillPixels = 0, changed = 0;
        for (std::int64_t y = 0; y < art.height; ++y)
            for (std::int64_t x = 0; x < art.width; ++x) {
                const pirokel::Colour source = SourceColour(*w, form, x, y);
                // The two fills of FlatArt, {40, 120, 210} and {0, 122, 61}, written blue first.
                if (source == pirokel::Colour{210, 120, 40} || source == pirokel::Colour{61, 122, 0}) {
                    ++fillPixels;
                    changed += !(OutputColour(*w, form, palette, x, y) == source);
                }
            }
        // Guards the check below, which would pass with nothing tested if the fill colours above
        // no longer matched the picture.
        EXPECT_GT(fillPixels, art.width * art.height / 2);
        EXPECT_EQ(changed, 0) << "form " << static_cast<int>(form);
    }
}

TEST(QualityModes, DitheringLeavesAPictureDrawnInThePalettesColoursAsItIs)
{
    Palette palette;
    palette.size = 16;
    // The first channel rises by 17 per entry, so the 16 colours are distinct and a pixel has
    // exactly one right entry.
    for (std::size_t e = 0; e < 16; ++e)
        palette.colours[e] = {static_cast<std::uint8_t>(e * 17), static_cast<std::uint8_t>(255 - e * 13), static_cast<std::uint8_t>(e * e)};
    auto w = NewWorkspace();
    Picture p = MakePicture(200, 150);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const pirokel::Colour& c = palette.colours[static_cast<std::size_t>((x / 3 + y / 5) % 16)];
            p.at(x, y) = {c.red, c.green, c.blue};
        }
    PutTrueColour(*w, p);
    WorkerThreads workers(3);
    // Both ditherings must look for an exact entry before they add an error or an offset. In the
    // reference such a pixel takes its entry at once and passes no error on.
    for (const Dither dither : {Dither::ErrorDiffusion, Dither::Ordered}) {
        if (dither == Dither::ErrorDiffusion)
            MapWithErrorDiffusion(*w, ReductionForm::TrueColourTo256, workers, palette);
        else
            MapWithOrderedDither(*w, ReductionForm::TrueColourTo256, workers, palette);
        int changed = 0;
        for (std::int64_t y = 0; y < p.height; ++y)
            for (std::int64_t x = 0; x < p.width; ++x)
                changed += !(OutputColour(*w, ReductionForm::TrueColourTo256, palette, x, y) ==
                             SourceColour(*w, ReductionForm::TrueColourTo256, x, y));
        EXPECT_EQ(changed, 0) << "dither " << static_cast<int>(dither);
    }
}

TEST(QualityModes, OrderedDitheringDependsOnlyOnPositionAndColour)
{
    // Two pictures that share their lower half (the first stored rows) give
    // the same indices there, however different the rest is.
    Picture first = Photo(256, 192, 1), second = Photo(256, 192, 1);
    // Row 0 is the top of the picture while the stored rows start at the bottom, so changing rows
    // 0 to 95 leaves the first 96 stored rows equal.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 256; ++x)
            second.at(x, y) = {Byte(x), 0, Byte(255 - y)};
    auto w = NewWorkspace();
    PutTrueColour(*w, first);
    WorkerThreads workers(2);
    // Built from the first picture and used for both. A palette made from the second could differ,
    // and then the shared half might get other indices.
    const Palette palette = BuildQualityPalette(*w, ReductionForm::TrueColourTo16, workers, PaletteUse::Nearest);
    MapWithOrderedDither(*w, ReductionForm::TrueColourTo16, workers, palette);
    const std::vector<std::uint8_t> firstBytes = OutputBytes(*w);
    PutTrueColour(*w, second);
    MapWithOrderedDither(*w, ReductionForm::TrueColourTo16, workers, palette);
    const std::vector<std::uint8_t> secondBytes = OutputBytes(*w);
    // Two pixels share a byte, so a row of 256 takes 128 bytes and the shared half 96 * 128 =
    // 12288.
    const std::size_t sharedBytes = static_cast<std::size_t>(96 * PackedStride(256));
    EXPECT_TRUE(std::equal(firstBytes.begin(), firstBytes.begin() + static_cast<std::ptrdiff_t>(sharedBytes), secondBytes.begin()));
    // Shows that the changed half did reach the output; without it, two identical results would
    // satisfy the check above.
    EXPECT_FALSE(firstBytes == secondBytes);
}

}  // namespace
}  // namespace pirokel::test
