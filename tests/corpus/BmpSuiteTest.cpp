// Every file of the public BMP suite (its good, questionable and bad sets),
// dropped one after the other in one run, as a user would drop them. Each
// file ends as its row says: converted, refused with its line, or passed over
// by its bit depth. The picture a converted file loaded is the one another
// decoder reads from the source (for channels of fewer than 8 bits, the stored
// values it reads, widened by rounding): those readings are committed as
// reference pixels (tests/data/make-reference-pixels.py, which names the
// decoder of each), so no decoder runs on the suite here and an update of one
// cannot change what is expected. ImageMagick runs only on the written files,
// canonical 8- and 4-bit files that every decoder reads: each decodes to the
// colours of the palette entries it stores.
// The suite is read in place from the repository's copy, which leaves out the
// two files with an embedded ICC profile (q/rgb24prof.bmp, q/rgb24prof2.bmp):
// the suite's pictures are in the public domain, those profiles are not. Each
// file is copied alone into a temporary directory, since the output is
// written beside its source.
#include "core/BitmapFiles.h"
#include "core/ConversionError.h"
#include "driver/ConversionDriver.h"
#include "tests/driver/FakeDriverShell.h"
#include "tests/driver/WrittenBitmap.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/PeerDecoder.h"
#include "tests/support/ReferencePixels.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pirokel::test {
namespace {

const std::filesystem::path suite = PIROKEL_BMPSUITE_DIR;
const std::filesystem::path references = PIROKEL_BMPSUITE_REFERENCE_DIR;

enum class Outcome {
    Converted,
    RefusedByHeaders,  // its refusal line alone
    RefusedByPixels,   // the file's line, then its refusal line
    SixteenColours,    // "は16色画像です。"
    PassedOver,        // no line, nothing written
};

// Where the picture a converted file must load comes from. The reference
// pixels of a file are a decoder's reading of it: ImageMagick's, except where
// today's ImageMagick refuses the file (decoders.txt names the decoder of each).
enum class Expected {
    Decoded,  // the reference pixels
    // The reference pixels, each channel narrower than 8 bits taken back to
    // its stored value (ImageMagick 6 puts it in the top bits) and widened by
    // rounding: ImageMagick widens them by moving their bits up, not by rounding.
    WidenedByRule,
    // The stored channel values read by the test itself and widened by
    // rounding: ImageMagick 6 misreads channels wider than 8 bits.
    StoredByRule,
};

struct Row {
    const char* file;  // folder/name within the suite
    Outcome outcome;
    std::optional<ConversionError> error;  // the refusal's reason
    const char* reason;
    // The file whose reference pixels are the expected picture, where
    // ImageMagick misreads the file itself.
    const char* reference = nullptr;
    Expected expected = Expected::Decoded;
};

using enum Outcome;
using enum Expected;
using Error = ConversionError;

// ImageMagick 6 takes the colour table of the 64-byte OS/2 2.x header as
// 3-byte entries; the suite documents 4-byte ones, and the same picture.
const char* const os2v2Twin = "g/pal8.bmp";

const std::vector<Row> rows = {
    {"g/pal1.bmp", PassedOver, {}, "1 bit a pixel"},
    {"g/pal1bg.bmp", PassedOver, {}, "1 bit a pixel"},
    {"g/pal1wb.bmp", PassedOver, {}, "1 bit a pixel"},
    {"g/pal4.bmp", SixteenColours, {}, "4 bits a pixel"},
    {"g/pal4gs.bmp", SixteenColours, {}, "4 bits a pixel"},
    {"g/pal4rle.bmp", SixteenColours, {}, "4 bits a pixel, run-length data"},
    {"g/pal8-0.bmp", Converted, {}, "canonical 8-bit file, every optional field 0"},
    {"g/pal8.bmp", Converted, {}, "252-entry colour table"},
    {"g/pal8gs.bmp", Converted, {}, "252-entry grey table"},
    {"g/pal8nonsquare.bmp", Converted, {}, "252-entry table, unequal resolutions"},
    {"g/pal8os2.bmp", Converted, {}, "12-byte OS/2 header, 3-byte entries"},
    {"g/pal8rle.bmp", Converted, {}, "8-bit run-length data"},
    {"g/pal8topdown.bmp", Converted, {}, "top-down rows"},
    {"g/pal8v4.bmp", Converted, {}, "108-byte header"},
    {"g/pal8v5.bmp", Converted, {}, "124-byte header"},
    {"g/pal8w124.bmp", Converted, {}, "width 124"},
    {"g/pal8w125.bmp", Converted, {}, "width 125"},
    {"g/pal8w126.bmp", Converted, {}, "width 126"},
    {"g/rgb16-565.bmp", Converted, {}, "16 bits, 5-6-5 bit fields", nullptr, WidenedByRule},
    {"g/rgb16-565pal.bmp", Converted, {}, "16 bits, 5-6-5 bit fields, a colour table (not read)", nullptr, WidenedByRule},
    {"g/rgb16.bmp", Converted, {}, "16 bits, 5-5-5", nullptr, WidenedByRule},
    {"g/rgb16bfdef.bmp", Converted, {}, "16 bits, 5-5-5 as bit fields", nullptr, WidenedByRule},
    {"g/rgb24.bmp", Converted, {}, "canonical 24-bit file"},
    {"g/rgb24pal.bmp", Converted, {}, "24 bits with a colour table before the pixels"},
    {"g/rgb32.bmp", Converted, {}, "32 bits: blue, green, red, unused"},
    {"g/rgb32bf.bmp", Converted, {}, "32 bits, bit fields in another channel order"},
    {"g/rgb32bfdef.bmp", Converted, {}, "32 bits, the fixed layout as bit fields"},

    {"q/pal1huffmsb.bmp", PassedOver, {}, "1 bit a pixel"},
    {"q/pal1p1.bmp", PassedOver, {}, "1 bit a pixel"},
    {"q/pal2.bmp", PassedOver, {}, "2 bits a pixel"},
    {"q/pal2color.bmp", PassedOver, {}, "2 bits a pixel"},
    {"q/pal4rlecut.bmp", SixteenColours, {}, "4 bits a pixel"},
    {"q/pal4rletrns.bmp", SixteenColours, {}, "4 bits a pixel"},
    {"q/pal8offs.bmp", Converted, {}, "gap between the table and the pixels"},
    {"q/pal8os2-hs.bmp", Converted, {}, "OS/2 header, hotspot in the reserved fields"},
    {"q/pal8os2-sz.bmp", Converted, {}, "OS/2 header, file size field holds the header size"},
    {"q/pal8os2sp.bmp", Converted, {}, "OS/2 header, 252-entry table"},
    {"q/pal8os2v2-16.bmp", Converted, {}, "16-byte OS/2 2.x header"},
    {"q/pal8os2v2-40sz.bmp", Converted, {}, "OS/2 2.x file with a 40-byte header"},
    {"q/pal8os2v2-sz.bmp", Converted, {}, "64-byte OS/2 2.x header", os2v2Twin},
    {"q/pal8os2v2.bmp", Converted, {}, "64-byte OS/2 2.x header", os2v2Twin},
    {"q/pal8oversizepal.bmp", Converted, {}, "300-entry table: the first 256 are read", "g/pal8.bmp"},
    {"q/pal8rlecut.bmp", Converted, {}, "run-length deltas, early end-of-line and end-of-picture marks: skipped pixels take index 0"},
    {"q/pal8rletrns.bmp", Converted, {}, "run-length deltas: skipped pixels take index 0"},
    {"q/rgb16-231.bmp", Converted, {}, "16 bits, 2-3-1 bit fields", nullptr, WidenedByRule},
    {"q/rgb16-3103.bmp", Converted, {}, "16 bits, 3-10-3 bit fields", nullptr, StoredByRule},
    {"q/rgb16faketrns.bmp", Converted, {}, "16 bits, 5-5-5, the unused top bit set (not read)", nullptr, WidenedByRule},
    {"q/rgb24jpeg.bmp", PassedOver, {}, "bit count 0 (JPEG inside)"},
    {"q/rgb24largepal.bmp", Converted, {}, "24 bits with a 300-entry table before the pixels"},
    {"q/rgb24lprof.bmp", Converted, {}, "124-byte header, linked profile (not used)"},
    {"q/rgb24png.bmp", PassedOver, {}, "bit count 0 (PNG inside)"},
    {"q/rgb24rle24.bmp", RefusedByHeaders, Error::UnsupportedCompression, "OS/2 24-bit run-length data"},
    {"q/rgb32-111110.bmp", Converted, {}, "32 bits, 11-11-10 bit fields", nullptr, StoredByRule},
    {"q/rgb32-7187.bmp", Converted, {}, "32 bits, 7-18-7 bit fields", nullptr, StoredByRule},
    {"q/rgb32-xbgr.bmp", Converted, {}, "32 bits, 124-byte header, bit fields with the unused byte lowest"},
    {"q/rgb32fakealpha.bmp", Converted, {}, "32 bits, the unused byte set (not read)"},
    {"q/rgb32h52.bmp", Converted, {}, "32 bits, bit fields in a 52-byte header"},
    {"q/rgba16-1924.bmp", Converted, {}, "16 bits, 1-9-2 bit fields and alpha (not read)", nullptr, StoredByRule},
    {"q/rgba16-4444.bmp", Converted, {}, "16 bits, 4-4-4 bit fields and alpha (not read)", nullptr, WidenedByRule},
    {"q/rgba16-5551.bmp", Converted, {}, "16 bits, 5-5-5 bit fields and alpha (not read)", nullptr, WidenedByRule},
    {"q/rgba32-1.bmp", Converted, {}, "32 bits, 124-byte header, alpha (not read)"},
    {"q/rgba32-1010102.bmp", Converted, {}, "32 bits, 10-10-10 bit fields and alpha (not read)", nullptr, StoredByRule},
    {"q/rgba32-2.bmp", Converted, {}, "32 bits, alpha in another byte (not read)"},
    {"q/rgba32-61754.bmp", Converted, {}, "32 bits, 6-17-5 bit fields and alpha (not read)", nullptr, StoredByRule},
    {"q/rgba32-81284.bmp", Converted, {}, "32 bits, 8-12-8 bit fields and alpha (not read)", nullptr, StoredByRule},
    {"q/rgba32abf.bmp", Converted, {}, "32 bits, four masks after a 40-byte header (compression 6)", "q/rgba32h56.bmp"},
    {"q/rgba32h56.bmp", Converted, {}, "32 bits, bit fields and alpha in a 56-byte header"},
    {"q/rgba64.bmp", PassedOver, {}, "64 bits a pixel"},

    {"b/badbitcount.bmp", RefusedByHeaders, Error::UnsupportedHeader, "bit count 30000: no BMP's info header, no picture"},
    {"b/badbitssize.bmp", PassedOver, {}, "1 bit a pixel"},
    {"b/baddens1.bmp", PassedOver, {}, "1 bit a pixel"},
    {"b/baddens2.bmp", PassedOver, {}, "1 bit a pixel"},
    {"b/badfilesize.bmp", PassedOver, {}, "1 bit a pixel"},
    {"b/badheadersize.bmp", RefusedByHeaders, Error::UnsupportedHeader, "an info header size no BMP form has: no picture"},
    {"b/badpalettesize.bmp", RefusedByHeaders, Error::UnsupportedOffset, "colour count 305402420 in a 252-entry room"},
    {"b/badplanes.bmp", PassedOver, {}, "1 bit a pixel"},
    {"b/badrle.bmp", RefusedByPixels, Error::CorruptPixelData, "run-length data write past the picture"},
    {"b/badrle4.bmp", SixteenColours, {}, "4 bits a pixel"},
    {"b/badrle4bis.bmp", SixteenColours, {}, "4 bits a pixel"},
    {"b/badrle4ter.bmp", SixteenColours, {}, "4 bits a pixel"},
    {"b/badrlebis.bmp", RefusedByPixels, Error::CorruptPixelData, "run-length data write past the picture"},
    {"b/badrleter.bmp", RefusedByPixels, Error::CorruptPixelData, "run-length data write past the picture"},
    {"b/badwidth.bmp", PassedOver, {}, "1 bit a pixel"},
    {"b/pal8badindex.bmp", RefusedByPixels, Error::CorruptPixelData, "indices beyond the 101-entry table"},
    {"b/reallybig.bmp", RefusedByHeaders, Error::TooLarge, "3000000 x 2000000 pixels"},
    {"b/rgb16-880.bmp", Converted, {}, "16 bits, 8-8-0 bit fields: blue reads as 0"},
    {"b/rletopdown.bmp", RefusedByHeaders, Error::BadDimensions, "top-down run-length data"},
    {"b/shortfile.bmp", PassedOver, {}, "1 bit a pixel"},
};

std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

// The committed reading of a suite file.
std::optional<ReferencePixels> ReadReference(const std::string& file)
{
    return ReadReferencePixels(references / (Stem(file) + ".ppm"));
}

// The red, green and blue masks of a 16- or 32-bit file with a header of 40
// bytes or more: its bit fields, or the fixed layout.
std::array<std::uint32_t, 3> StoredMasks(const Bytes& file)
{
    if (LittleEndianAt(file, 30, 4) == 0)
        return LittleEndianAt(file, 28, 2) == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                                 : std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
    return {LittleEndianAt(file, 54, 4), LittleEndianAt(file, 58, 4), LittleEndianAt(file, 62, 4)};
}

std::vector<Colour> WidenedNarrowChannels(std::vector<Colour> decoded, const Bytes& file)
{
    const auto masks = StoredMasks(file);
    auto widen = [](std::uint8_t& channel, std::uint32_t mask) {
        const int bits = std::popcount(mask);
        if (bits < 8)
            channel = WidenedChannel(static_cast<std::uint32_t>(channel >> (8 - bits)), bits);
    };
    for (Colour& colour : decoded) {
        widen(colour.red, masks[0]);
        widen(colour.green, masks[1]);
        widen(colour.blue, masks[2]);
    }
    return decoded;
}

// A 16- or 32-bit file read pixel by pixel: each channel's stored value, widened.
std::vector<Colour> StoredChannelsWidened(const Bytes& file)
{
    const auto width = static_cast<int>(LittleEndianAt(file, 18, 4));
    const auto height = static_cast<std::int32_t>(LittleEndianAt(file, 22, 4));
    const int bitCount = static_cast<int>(LittleEndianAt(file, 28, 2));
    const std::uint32_t offset = LittleEndianAt(file, 10, 4);
    const auto stride = static_cast<std::size_t>((width * bitCount + 31) / 32 * 4);
    const auto masks = StoredMasks(file);
    const int rowCount = std::abs(height);
    const int pixelBytes = bitCount / 8;
    std::vector<Colour> colours;
    for (int y = 0; y < rowCount; ++y) {
        const auto row = static_cast<std::size_t>(height < 0 ? y : rowCount - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = LittleEndianAt(file, offset + row * stride + static_cast<std::size_t>(x * pixelBytes), pixelBytes);
            colours.push_back(MaskedColour(pixel, masks));
        }
    }
    return colours;
}

// The picture in the workspace after the load, top row first: the source's
// rows as the passes saw them. The writer has put the output's bit count in
// the header, so the source's comes from the caller.
std::vector<Colour> LoadedPicture(const ConversionWorkspace& w, int sourceBitCount)
{
    const int width = w.infoHeader.biWidth;
    const int height = w.infoHeader.biHeight;
    const bool indexed = sourceBitCount == 8;
    const std::int64_t stride = indexed ? IndexedStride(width) : TrueColourStride(width);
    std::vector<Colour> colours;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            if (indexed) {
                const RGBQUAD& entry = w.palette256[w.sourcePixels[static_cast<std::size_t>(y * stride + x)]];
                colours.push_back({entry.rgbRed, entry.rgbGreen, entry.rgbBlue});
            } else {
                const std::uint8_t* p = w.sourcePixels.data() + y * stride + 3 * x;
                colours.push_back({p[2], p[1], p[0]});
            }
        }
    return colours;
}

// Where the pictures differ: the count of pixels and the first of them.
std::string Differences(const std::vector<Colour>& actual, const std::vector<Colour>& expected, int width)
{
    int count = 0;
    std::string first;
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
        if (actual[i] == expected[i])
            continue;
        if (count++ == 0) {
            const auto [a, e] = std::pair(actual[i], expected[i]);
            const auto columns = static_cast<std::size_t>(width);
            first = " first at x " + std::to_string(i % columns) + ", y " + std::to_string(i / columns) + " from the top: (" +
                    std::to_string(a.red) + "," + std::to_string(a.green) + "," + std::to_string(a.blue) + ") for (" +
                    std::to_string(e.red) + "," + std::to_string(e.green) + "," + std::to_string(e.blue) + ")";
        }
    }
    if (actual.size() != expected.size())
        return std::to_string(actual.size()) + " pixels for " + std::to_string(expected.size());
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ," + first;
}

// The bit count as the driver reads it: at 24 in the 12-byte OS/2 header,
// at 28 in every other form.
int SourceBitCount(const Bytes& bytes)
{
    if (bytes.size() < 30)
        return 0;
    const bool core = LittleEndianAt(bytes, 14, 4) == 12;
    return static_cast<int>(LittleEndianAt(bytes, core ? 24 : 28, 2));
}

std::vector<std::string> LogLines(const std::vector<std::string>& calls)
{
    std::vector<std::string> lines;
    for (const std::string& call : calls)
        if (call.starts_with("selected ") || call.starts_with("plain "))
            lines.push_back(call);
    return lines;
}

class BmpSuite : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::is_directory(suite / "g"))
            GTEST_FAIL() << "the BMP suite is not at " << suite;
    }

    // Drops every file of the folder in one run: one workspace, whose
    // palettes carry over from file to file as in the program.
    void DropFolder(const std::string& folder)
    {
        auto workspace = std::make_unique<ConversionWorkspace>();
        FakeDriverShell shell;
        ConversionDriver driver(*workspace, shell);
        for (const Row& row : rows) {
            if (!std::string(row.file).starts_with(folder + "/"))
                continue;
            SCOPED_TRACE(row.file);
            shell.calls.clear();
            DropOne(row, driver, shell, *workspace);
        }
    }

    void DropOne(const Row& row, ConversionDriver& driver, FakeDriverShell& shell, ConversionWorkspace& workspace)
    {
        TemporaryDirectory directory;
        const std::filesystem::path original = suite / row.file;
        const std::string name = original.filename().string();
        const Bytes sourceBytes = ReadFile(original);
        const std::filesystem::path source = directory / name;
        WriteFile(source, sourceBytes);
        const auto bitCount = static_cast<std::uint16_t>(SourceBitCount(sourceBytes));
        if (std::string(row.file).starts_with("g/") && (bitCount == 8 || IsTrueColourBitCount(bitCount))) {
            EXPECT_EQ(row.outcome, Converted) << "every 8-, 16-, 24- and 32-bit file of the good set converts";
        }

        const FileOutcome outcome = driver.ConvertDroppedFile(source.string());

        const std::string output = Stem(name) + (bitCount == 8 ? "16.bmp" : "256.bmp");
        const std::string fileLine =
            "selected " + name + (bitCount == 8 ? "(256)->" : "(Full)->") + output + (bitCount == 8 ? "(16)" : "(256)");
        std::vector<std::string> lines;
        std::map<std::string, int> files{{name, BitCountOf(source)}};
        switch (row.outcome) {
        case Converted:
            lines = {fileLine};
            files[output] = bitCount == 8 ? 4 : 8;
            EXPECT_EQ(outcome, FileOutcome::Converted);
            break;
        case RefusedByHeaders:
        case RefusedByPixels:
            if (row.outcome == RefusedByPixels)
                lines.push_back(fileLine);
            lines.push_back("selected " + ErrorLogLine(*row.error, name));
            EXPECT_EQ(outcome, FileOutcome::Failed);
            ExpectLoadRefusal(source, bitCount, *row.error);
            break;
        case SixteenColours:
            lines = {"plain " + name + "は16色画像です。"};
            EXPECT_EQ(outcome, FileOutcome::PassedOver);
            break;
        case PassedOver:
            EXPECT_EQ(outcome, FileOutcome::PassedOver);
            break;
        }
        EXPECT_EQ(LogLines(shell.calls), lines);
        EXPECT_EQ(FilesIn(directory.path()), files);
        EXPECT_EQ(ReadFile(source), sourceBytes) << "the source is left as it was";
        if (row.outcome == Converted && outcome == FileOutcome::Converted)
            ExpectColours(row, sourceBytes, workspace, directory / output);
    }

    // The refusal's own reason, as the load gives it.
    static void ExpectLoadRefusal(const std::filesystem::path& source, int bitCount, ConversionError error)
    {
        auto w = std::make_unique<ConversionWorkspace>();
        const FileResult loaded =
            bitCount == 8 ? LoadIndexedSource(*w, source.string()) : LoadTrueColourSource(*w, source.string());
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), error) << ErrorReason(loaded.error());
    }

    static void ExpectColours(const Row& row, const Bytes& sourceBytes, const ConversionWorkspace& w,
                              const std::filesystem::path& output)
    {
        const int width = w.infoHeader.biWidth;
        const int height = w.infoHeader.biHeight;
        std::vector<Colour> expected;
        if (row.expected == StoredByRule) {
            expected = StoredChannelsWidened(sourceBytes);
        } else {
            const char* file = row.reference ? row.reference : row.file;
            const std::optional<ReferencePixels> reference = ReadReference(file);
            ASSERT_TRUE(reference) << "no reference pixels for " << file << " in " << references
                                   << " (tests/data/make-reference-pixels.py makes them)";
            ASSERT_EQ(std::pair(reference->width, reference->height), std::pair(width, height))
                << "the reference pixels' size, for a load of " << width << " x " << height;
            expected = reference->colours;
            if (row.expected == WidenedByRule)
                expected = WidenedNarrowChannels(expected, sourceBytes);
        }
        EXPECT_EQ(Differences(LoadedPicture(w, SourceBitCount(sourceBytes)), expected, width), "")
            << "the loaded picture is the one the reference decoder reads";

        const WrittenBitmap written = ReadWrittenBitmap(output);
        EXPECT_EQ(written.width, width);
        EXPECT_EQ(written.height, height);
    }

    // Converts every file whose row says it converts, in one run, and has
    // ImageMagick read each output.
    static void ExpectOutputsDecodeToTheirEntries(const std::filesystem::path& convert)
    {
        auto workspace = std::make_unique<ConversionWorkspace>();
        FakeDriverShell shell;
        ConversionDriver driver(*workspace, shell);
        for (const Row& row : rows) {
            if (row.outcome != Converted)
                continue;
            SCOPED_TRACE(row.file);
            TemporaryDirectory directory;
            const std::filesystem::path source = directory / std::filesystem::path(row.file).filename();
            const Bytes sourceBytes = ReadFile(suite / row.file);
            WriteFile(source, sourceBytes);
            ASSERT_EQ(driver.ConvertDroppedFile(source.string()), FileOutcome::Converted);
            const std::string output =
                Stem(source.filename().string()) + (SourceBitCount(sourceBytes) == 8 ? "16.bmp" : "256.bmp");

            const WrittenBitmap written = ReadWrittenBitmap(directory / output);
            const std::vector<Colour> decoded = DecodeWithImageMagick(convert, directory / output, directory / "output.rgb");
            ASSERT_EQ(decoded.size(), static_cast<std::size_t>(written.width * written.height)) << "ImageMagick reads " << output;
            std::vector<Colour> stored;
            for (int y = written.height - 1; y >= 0; --y)
                for (int x = 0; x < written.width; ++x)
                    stored.push_back(written.ColourAt(x, y));
            EXPECT_EQ(Differences(decoded, stored, written.width), "") << "every pixel decodes to its stored palette entry";
        }
    }
};

TEST_F(BmpSuite, EveryFileHasItsRowAndEveryReadingItsUse)
{
    std::set<std::string> present, listed, readings, used;
    for (const char* folder : {"g", "q", "b"}) {
        for (const auto& entry : std::filesystem::directory_iterator(suite / folder))
            present.insert(std::string(folder) + "/" + entry.path().filename().string());
        for (const auto& entry : std::filesystem::directory_iterator(references / folder))
            readings.insert(std::string(folder) + "/" + entry.path().stem().string() + ".bmp");
    }
    for (const Row& row : rows) {
        listed.insert(row.file);
        EXPECT_EQ(row.error.has_value(), row.outcome == RefusedByHeaders || row.outcome == RefusedByPixels) << row.file;
        if (row.outcome == Converted && row.expected != StoredByRule)
            used.insert(row.reference ? row.reference : row.file);
    }
    EXPECT_EQ(listed, present);
    EXPECT_EQ(readings, used) << "the reference pixels tests/data/make-reference-pixels.py writes are those the rows use";
}

TEST_F(BmpSuite, GoodFilesEndAsTheirRowsSay) { DropFolder("g"); }

TEST_F(BmpSuite, QuestionableFilesEndAsTheirRowsSay) { DropFolder("q"); }

TEST_F(BmpSuite, BadFilesEndAsTheirRowsSay) { DropFolder("b"); }

TEST_F(BmpSuite, OutputsDecodeInImageMagickToTheirStoredEntries)
{
    const std::optional<std::filesystem::path> convert = FindImageMagick();
    if (!convert)
        GTEST_SKIP() << "ImageMagick (/usr/bin/convert) is not installed: the written files are not read by another decoder "
                        "(scripts/install-test-deps.sh installs it)";
    ExpectOutputsDecodeToTheirEntries(*convert);
}

}  // namespace
}  // namespace pirokel::test
