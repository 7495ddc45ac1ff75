// The banded passes against the literal reference, over sequences of files in
// one workspace so that carried-over palette entries take part, on pictures
// large enough to be split across threads.
#include "ReferenceModel.h"
#include "tests/core/WorkspaceFixtures.h"

#include "reduce/Reducer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace pirokel::test {
namespace {

// The style rules how FillTrueColour picks each pixel. FillIndexed takes no style, so the
// FewColours in the indexed cases below has no effect.
enum class Style { FewColours, Noise, Gradient, Clustered };

// The colour set is drawn first and the pixels row by row after it, all from the caller's
// generator, so two calls with equal generators fill two workspaces with the same picture.
// FewColours and Clustered take a remainder by the set's size and need colours to be at least 1;
// Noise and Gradient don't read the set and work with 0.
void FillTrueColour(ConversionWorkspace& w, int width, int height, Style style, std::mt19937& random, int colours)
{
    Picture picture = MakePicture(width, height);
    std::vector<Colour> set(static_cast<std::size_t>(colours));
    for (Colour& c : set)
        c = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Colour& c = picture.at(x, y);
            switch (style) {
            case Style::FewColours: c = set[random() % set.size()]; break;
            case Style::Noise: c = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())}; break;
            // The first two channels grow with the position and stop short of 255: at width 901
            // the last column gives 900 * 255 / 901 = 254. The third wraps after 255, which makes
            // diagonal stripes.
            case Style::Gradient: c = {static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height), static_cast<std::uint8_t>((x + y) & 0xFF)}; break;
            case Style::Clustered: {
                // Tiles of 37 by 23 pixels share a base colour, and the flipped low bits give at
                // most 16 * 4 = 64 variants of each base. Many close colours result, with the
                // middle channel constant within a tile.
                const Colour& base = set[static_cast<std::size_t>((x / 37 + y / 23) % colours)];
                c = {static_cast<std::uint8_t>(base.red ^ (random() & 15)), base.green, static_cast<std::uint8_t>(base.blue ^ (random() & 3))};
                break;
            }
            }
        }
    PutTrueColour(w, picture);
}

// Indices stay below used, which must be at least 1, while the table gets its 256 entries whatever
// used is. As in FillTrueColour, equal generators give equal pictures.
void FillIndexed(ConversionWorkspace& w, int width, int height, std::mt19937& random, int used, bool duplicates)
{
    std::vector<RGBQUAD> table(256);
    for (std::size_t i = 0; i < 256; ++i)
        table[i] = Quad(static_cast<int>(random() & 0xFF), static_cast<int>(random() & 0xFF), static_cast<int>(random() & 0xFF),
                        static_cast<int>(random() & 0xFF));
    // Each odd entry becomes a copy of the even one before it, so 12 used indices name at most 6
    // colours. A pass that counted indices instead of colours would then report too many.
    if (duplicates)
        for (std::size_t i = 1; i < 256; i += 2)
            table[i] = table[i - 1];
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width * height));
    for (auto& index : indices)
        index = static_cast<std::uint8_t>(random() % static_cast<unsigned>(used));
    PutIndexed(w, width, height, table, indices);
}

// The number of histogram records that hold winners after the last file that
// went through the popularity pass: what the others hold is the selection's
// own (ExchangeSelection.h), and nothing reads them.
std::size_t WinnersAfter(ReductionForm form, const ConversionWorkspace& reduced, std::size_t before)
{
    // The 16-colour form from true colour goes through the popularity pass whatever its colour
    // count. The indexed form does so when more than 15 new colours were met, since entry 0 is
    // already taken.
    if (form == ReductionForm::TrueColourTo16 || (form == ReductionForm::IndexedTo16 && reduced.colourCount > 15))
        return 16;
    if (form == ReductionForm::TrueColourTo256 && reduced.colourCount > 255)
        return 256;
    // The colours fitted, so the histogram should still be as the earlier file left it, and the
    // same records stay comparable.
    return before;
}

// The reserved bytes of the palettes are compared too, and the bin slots in full. With winners at
// 0 no histogram record is looked at.
void ExpectSameWorkspace(const ConversionWorkspace& engine, const ConversionWorkspace& reference, std::size_t winners, int file)
{
    SCOPED_TRACE("file " + std::to_string(file));
    EXPECT_EQ(engine.colourCount, reference.colourCount);
    // The sizes must agree before the comparison below, which reads the engine's number of bytes
    // from both buffers. A failed ASSERT leaves this helper alone; the calling test goes on with
    // its next file.
    ASSERT_EQ(engine.outputPixels.size(), reference.outputPixels.size());
    EXPECT_EQ(0, std::memcmp(engine.outputPixels.data(), reference.outputPixels.data(), engine.outputPixels.size()));
    EXPECT_EQ(0, std::memcmp(engine.palette256.data(), reference.palette256.data(), sizeof engine.palette256));
    EXPECT_EQ(0, std::memcmp(engine.palette16.data(), reference.palette16.data(), sizeof engine.palette16));
    EXPECT_EQ(engine.binSlot, reference.binSlot);
    for (std::size_t k = 0; k < winners; ++k) {
        ASSERT_EQ(engine.histogram[k].count, reference.histogram[k].count) << "bin record " << k;
        ASSERT_EQ(engine.histogram[k].key, reference.histogram[k].key) << "bin record " << k;
    }
}

// With one part a pass and with fifteen (on any machine: parts are not
// cores), so that a result never depends on how the rows were split.
TEST(EngineMatchesReference, SequencesOfFilesGiveIdenticalWorkspacesWithOneWorkerAndWithMany)
{
    // The order of the cases matters, because each one starts from the palettes, slots and
    // histogram that the one before left. A colours value of 0 stands where no colour set is read.
    struct Case { ReductionForm form; int width, height; Style style; int colours; };
    const Case cases[] = {
        {ReductionForm::IndexedTo16, 37, 11, Style::FewColours, 0},
        {ReductionForm::TrueColourTo256, 61, 40, Style::FewColours, 200},
        {ReductionForm::TrueColourTo256, 1100, 700, Style::FewColours, 255},  // banded, fits
        {ReductionForm::TrueColourTo256, 1100, 700, Style::FewColours, 300},  // banded, overflows late
        {ReductionForm::TrueColourTo256, 901, 613, Style::Noise, 0},
        {ReductionForm::TrueColourTo16, 901, 613, Style::Gradient, 0},
        {ReductionForm::IndexedTo16, 1203, 555, Style::FewColours, 0},
        {ReductionForm::TrueColourTo256, 33, 17, Style::FewColours, 3},      // after an indexed file: entry 0 carried
        {ReductionForm::TrueColourTo256, 1024, 768, Style::Clustered, 40},
        {ReductionForm::TrueColourTo16, 5, 3, Style::FewColours, 2},
        {ReductionForm::IndexedTo16, 999, 601, Style::FewColours, 0},
        {ReductionForm::TrueColourTo256, 1000, 600, Style::Gradient, 0},
        {ReductionForm::TrueColourTo16, 1, 1, Style::Noise, 0},
    };
    for (const int parts : {1, 15}) {
        SCOPED_TRACE(std::to_string(parts) + " parts a pass");
        // Seeded anew for each number of parts, so that both rounds reduce the same pictures.
        std::mt19937 random(20261220);
        auto engine = NewWorkspace();
        auto reference = NewWorkspace();
        Reducer reducer(parts);
        int file = 0;
        // No records are compared until a file overflows or takes the 16-colour popularity pass.
        // File 4 with its 300 colours raises this to 256, file 6 lowers it to 16, and file 7 keeps
        // 16 because its 12 indices fit.
        std::size_t winners = 0;
        for (const Case& c : cases) {
            ++file;
            std::mt19937 pictureRandom(random());
            // The copy has to be taken before the first fill draws from the generator; otherwise
            // the two workspaces would hold different pictures.
            std::mt19937 copy = pictureRandom;
            if (c.form == ReductionForm::IndexedTo16) {
                const int used = file % 2 ? 12 : 256;
                FillIndexed(*engine, c.width, c.height, pictureRandom, used, file % 4 == 3);
                FillIndexed(*reference, c.width, c.height, copy, used, file % 4 == 3);
            } else {
                FillTrueColour(*engine, c.width, c.height, c.style, pictureRandom, c.colours);
                FillTrueColour(*reference, c.width, c.height, c.style, copy, c.colours);
            }
            ReduceToPalette(*engine, {c.form}, reducer);
            ReferenceReduceToPalette(*reference, c.form);
            winners = WinnersAfter(c.form, *reference, winners);
            ExpectSameWorkspace(*engine, *reference, winners, file);
        }
    }
}

TEST(EngineMatchesReference, IndexedSourceWithFewColoursInManyBands)
{
    // 14 used indices whose colours include palette16 entry 0's: fits with 13 or 14 new entries.
    std::mt19937 random(7);
    auto engine = NewWorkspace();
    auto reference = NewWorkspace();
    Reducer reducer;
    // If the used colours differ from each other and from entry 0, 14 and 15 of them fit, while 16
    // and 17 overflow into the popularity pass. The number also serves as the file label in a
    // failure message.
    for (int used : {14, 15, 16, 17}) {
        std::mt19937 a(random()), b = a;
        FillIndexed(*engine, 1500, 500, a, used, false);
        FillIndexed(*reference, 1500, 500, b, used, false);
        ReduceToPalette(*engine, {ReductionForm::IndexedTo16}, reducer);
        ReferenceReduceToPalette(*reference, ReductionForm::IndexedTo16);
        ExpectSameWorkspace(*engine, *reference, WinnersAfter(ReductionForm::IndexedTo16, *reference, 0), used);
    }
}

}  // namespace
}  // namespace pirokel::test
