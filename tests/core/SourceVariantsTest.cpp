// Sources in every well-formed variant convert exactly as the same picture in
// the canonical layout does; malformed sources are refused with their reason
// and leave the workspace's palettes and the file as they were.
#include "WorkspaceFixtures.h"

#include "core/BitmapFiles.h"
#include "core/SourceDecoding.h"
#include "core/SourceLayout.h"
#include "fuzz/Steering.h"
#include "reduce/Reducer.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

namespace pirokel::test {
namespace {

using enum ReductionForm;

// Appends in order, one byte at a time. The values must not view the vector being grown, since
// push_back may move its storage and leave the span pointing at freed memory.
void Append(Bytes& bytes, std::span<const std::uint8_t> values)
{
    for (std::uint8_t value : values)
        bytes.push_back(value);
}

// A braced list does not deduce to a span, so this overload lets the tests write run-length data
// inline. It views the list's own array, which lives until the call has returned.
void Append(Bytes& bytes, std::initializer_list<std::uint8_t> values)
{
    Append(bytes, std::span(values.begin(), values.size()));
}

// Taking the file by value leaves the caller's copy as it was, so one good file serves many rows,
// and calls nest to change several fields. Offsets count from the start of the file: 10 is the
// pixel offset, 14 the info header size, 18 the width, 22 the height, 30 the compression, and 14 +
// 32 the colour count.
Bytes Patched(Bytes bytes, std::size_t at, std::uint32_t value)
{
    WriteU32(bytes, at, value);
    return bytes;
}

// Shortens the file without touching its headers, which go on stating the full picture. The size
// must not be above the present one, or resize would append zeros instead of cutting.
Bytes Cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

enum class RowOrder { BottomUp, TopDown };

// Rebuilds a canonical file (54-byte headers, then table and pixels) with
// another info header size, a gap before the pixels, or top-down rows.
Bytes Rebuilt(const Bytes& canonical, std::uint32_t headerSize, std::size_t gap, RowOrder order, std::size_t tableBytes)
{
    // The canonical file has to be uncompressed, bottom-up and below 65536 in each direction,
    // since only the low 16 bits of its width and height are read here. For 8 bits, tableBytes is
    // how much of the 1024-byte table is copied, and true-colour callers pass 0.
    const bool topDown = order == RowOrder::TopDown;
    const std::uint32_t width = ReadU16(canonical, 18);
    const std::uint32_t height = ReadU16(canonical, 22);
    const bool indexed = canonical[28] == 8;
    const std::size_t stride = static_cast<std::size_t>(indexed ? IndexedStride(width) : TrueColourStride(width));
    // An 8-bit canonical file has its rows after 14 + 40 header bytes and 256 entries of 4 bytes:
    // 54 + 1024 = 1078.
    const std::size_t pixelsAt = indexed ? 1078 : 54;

    Bytes out(canonical.begin(), canonical.begin() + 14);
    Bytes info(canonical.begin() + 14, canonical.begin() + 54);
    WriteU32(info, 0, headerSize);
    // A negative height marks top-down rows: 6 is stored as -6, which is 0xFFFFFFFA.
    if (topDown)
        WriteU32(info, 8, static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)));
    // Fields past the first 40 bytes are filled with zeros, so a longer header says nothing that
    // the canonical one does not. A size below 40 would cut fields off instead.
    info.resize(headerSize, 0);
    out.insert(out.end(), info.begin(), info.end());
    if (indexed)
        out.insert(out.end(), canonical.begin() + 54, canonical.begin() + 54 + static_cast<std::ptrdiff_t>(tableBytes));
    // The gap is filled with a byte other than 0, so a reader that took the rows from right behind
    // the headers or table, ignoring the pixel offset, would give visibly different pixels.
    out.insert(out.end(), gap, 0xAB);
    // Written only now that headers, table and gap are in place, because the length so far is
    // where the rows begin. A 40-byte header with a gap of 37 gives 54 + 37 = 91 on 24 bits; with
    // a full table and a gap of 100 it gives 1178.
    WriteU32(out, 10, static_cast<std::uint32_t>(out.size()));
    for (std::size_t row = 0; row < height; ++row) {
        // The canonical file stores the bottom row first. For top-down output the stored rows are
        // taken from the last back to the first: with 6 rows, output row 0 comes from stored row
        // 5, the top of the picture.
        const std::size_t from = pixelsAt + (topDown ? height - 1 - row : row) * stride;
        out.insert(out.end(), canonical.begin() + static_cast<std::ptrdiff_t>(from),
                   canonical.begin() + static_cast<std::ptrdiff_t>(from + stride));
    }
    WriteU32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

// The OS/2 form: 12-byte header with 16-bit sizes, 3-byte table entries.
Bytes Os2Core(const Bytes& canonical)
{
    // The bit count is a 16-bit field, but 8 and 24 both fit in its low byte at offset 28.
    const bool indexed = canonical[28] == 8;
    Bytes out(canonical.begin(), canonical.begin() + 14);
    AppendU32(out, 12);
    AppendU16(out, ReadU16(canonical, 18));
    AppendU16(out, ReadU16(canonical, 22));
    AppendU16(out, 1);
    AppendU16(out, canonical[28]);
    // Entries are stored blue, green, red, reserved. Copying the first three bytes of each drops
    // the reserved one, so the table shrinks from 1024 to 768 bytes.
    if (indexed)
        for (std::size_t i = 0; i < 256; ++i)
            out.insert(out.end(), canonical.begin() + static_cast<std::ptrdiff_t>(54 + 4 * i), canonical.begin() + static_cast<std::ptrdiff_t>(54 + 4 * i + 3));
    // The rows start right behind the shorter headers: at 14 + 12 = 26 for 24 bits, and at 26 +
    // 768 = 794 for 8 bits. The rows themselves are copied unchanged, padding included.
    WriteU32(out, 10, static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), canonical.begin() + (indexed ? 1078 : 54), canonical.end());
    return out;
}

// 8-bit run-length data: each row as runs and one literal stretch, ended by
// end-of-line marks and one end-of-bitmap mark.
Bytes RunLength(const Bytes& canonical)
{
    // Expects an uncompressed, bottom-up 8-bit file with a full table. Run-length data is stored
    // bottom row first as well, so the rows are encoded in the order they are found.
    const std::uint32_t width = ReadU16(canonical, 18);
    const std::uint32_t height = ReadU16(canonical, 22);
    const std::size_t stride = static_cast<std::size_t>(IndexedStride(width));
    Bytes out(canonical.begin(), canonical.begin() + 1078);
    // Compression 1 marks 8-bit run-length data. The headers and the table are otherwise kept, so
    // the pixel offset stays 1078.
    WriteU32(out, 14 + 16, 1);
    for (std::size_t row = 0; row < height; ++row) {
        const std::uint8_t* pixels = canonical.data() + 1078 + row * stride;
        std::size_t x = 0;
        // A literal stretch of three first (when the row is long enough), then runs.
        if (width >= 3) {
            // A count of 0 is an escape, and a second byte of 3 or more is the length of a literal
            // stretch. Literals are padded to an even number of bytes, hence the 0 after three
            // pixels; without it the decoder would take the next pair from the wrong byte.
            Append(out, {0, 3, pixels[0], pixels[1], pixels[2], 0});
            x = 3;
        }
        // Goes up to the width and not the stride, so row padding is never encoded. A row of 3, 3,
        // 4, 4, 5 becomes the literal 3, 3, 4, then a run of one 4 and a run of one 5.
        while (x < width) {
            std::size_t run = 1;
            // The run length is stored in one byte, so a longer stretch of equal pixels is split
            // after 255. It starts at 1 because a stored count of 0 would be read as an escape.
            while (x + run < width && pixels[x + run] == pixels[x] && run < 255)
                ++run;
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(pixels[x]);
            x += run;
        }
        // The last row gets its end-of-line mark too, so the end-of-bitmap mark is met with the
        // position already one past the top row. A decoder has to accept that, while refusing a
        // further end of line there.
        Append(out, {0, 0});
    }
    Append(out, {0, 1});
    // The image size counts the encoded bytes alone, without headers and table, so both sizes can
    // be filled in only once the data is complete.
    WriteU32(out, 14 + 20, static_cast<std::uint32_t>(out.size() - 1078));
    WriteU32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

// The casts keep the low 8 bits, so larger values wrap: at x = 7, y = 5 red is 285 - 256 = 29,
// green 250 and blue 35 % 7 * 30 = 0. Colours change along both axes, so rows or columns read in
// the wrong order show up in the result.
Picture SamplePicture(int width, int height)
{
    Picture picture = MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.at(x, y) = {static_cast<std::uint8_t>(x * 40 + y), static_cast<std::uint8_t>(y * 50), static_cast<std::uint8_t>((x * y) % 7 * 30)};
    return picture;
}

// Each table entry carries its own index as the reserved byte, so losing or mixing up that byte
// can be seen. tableSize may be at most 256, since indices are stored in one byte.
Bytes SampleIndexed(int width, int height, int tableSize)
{
    std::vector<RGBQUAD> table;
    for (int i = 0; i < tableSize; ++i)
        table.push_back(Quad(i * 13 % 256, i * 29 % 256, i * 7 % 256, i));
    std::vector<std::uint8_t> indices;
    // Neighbouring pixels share an index in pairs, which gives RunLength runs longer than one: in
    // row 1 of a picture 8 wide the indices are 3, 3, 4, 4, 5, 5, 6, 6. The step of 3 per row
    // keeps adjacent rows different.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back(static_cast<std::uint8_t>((x / 2 + y * 3) % tableSize));
    return IndexedBmp(width, height, table, indices);
}

// Shared ground for the tests below. GoogleTest builds the fixture anew for each test, so files
// and reducer are shared only among the conversions within one test.
class SourceVariants : public ::testing::Test {
protected:
    TemporaryDirectory directory;
    Reducer reducer;

    // Converts the file in a workspace prepared the same way each time, and
    // returns the written bytes (empty when refused).
    Bytes Converted(const Bytes& source, ReductionForm form)
    {
        auto w = NewWorkspace();
        // The entries are made recognisable, blue counting up with the index, so that entries a
        // source leaves alone can be told from entries it sets.
        // ShortColourTableLeavesLaterEntriesAsTheyWere repeats these values and must change with
        // them.
        for (std::size_t i = 0; i < 256; ++i)
            w->palette256[i] = Quad(200, 100, static_cast<int>(i), 3);  // earlier file's table
        // Each call overwrites the same two files. After a refusal the output of an earlier call
        // may still be there, so the empty return value is what tells a refusal, not the file.
        const std::string in = (directory / "in.bmp").string(), out = (directory / "out.bmp").string();
        WriteFile(in, source);
        const bool indexed = form == IndexedTo16;
        if (!(indexed ? LoadIndexedSource(*w, in) : LoadTrueColourSource(*w, in)))
            return {};
        ReduceToPalette(*w, {form}, reducer);
        // TrueColourTo256 is the one form with an 8-bit result; the other two are written with 4
        // bits per pixel.
        if (!(form == TrueColourTo256 ? WriteBitmap8(*w, out) : WriteBitmap4(*w, out)))
            return {};
        Bytes written = ReadFile(out);
        // Also the carried-over table, which a later file would write out.
        for (const RGBQUAD& q : w->palette256)
            Append(written, {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved});
        return written;
    }
};

TEST_F(SourceVariants, WellFormedVariantsConvertLikeTheCanonicalFile)
{
    // One width with row padding and one without: 5 pixels take 15 bytes padded to 16 on 24 bits
    // and 5 padded to 8 on 8 bits, while 8 pixels take exactly 24 and 8.
    for (int width : {5, 8}) {
        SCOPED_TRACE(width);
        const Bytes trueColour = TrueColourBmp(SamplePicture(width, 6));
        const Bytes indexed = SampleIndexed(width, 6, 256);
        struct Row { const char* name; Bytes canonical, variant; ReductionForm form; };
        // Each row pairs a variant with the file it must match. The canonical side is altered only
        // where the variant cannot carry a field, as with the OS/2 rows. The variants are spread
        // over the three reduction forms instead of being run through each of them.
        const Row rows[] = {
            {"V4 header", trueColour, Rebuilt(trueColour, 108, 0, RowOrder::BottomUp, 0), TrueColourTo256},
            {"V5 header", trueColour, Rebuilt(trueColour, 124, 0, RowOrder::BottomUp, 0), TrueColourTo16},
            {"52-byte header", indexed, Rebuilt(indexed, 52, 0, RowOrder::BottomUp, 1024), IndexedTo16},
            {"56-byte header", indexed, Rebuilt(indexed, 56, 0, RowOrder::BottomUp, 1024), IndexedTo16},
            {"V5 header, 8 bits", indexed, Rebuilt(indexed, 124, 0, RowOrder::BottomUp, 1024), IndexedTo16},
            {"gap before the pixels", trueColour, Rebuilt(trueColour, 40, 37, RowOrder::BottomUp, 0), TrueColourTo256},
            {"gap after the table", indexed, Rebuilt(indexed, 40, 100, RowOrder::BottomUp, 1024), IndexedTo16},
            {"top-down rows", trueColour, Rebuilt(trueColour, 40, 0, RowOrder::TopDown, 0), TrueColourTo16},
            {"top-down rows, 8 bits", indexed, Rebuilt(indexed, 124, 3, RowOrder::TopDown, 1024), IndexedTo16},
            // The OS/2 header has no resolution fields: they read as 0.
            {"OS/2 header", Patched(Patched(trueColour, 38, 0), 42, 0), Os2Core(trueColour), TrueColourTo256},
            {"OS/2 header, 8 bits", Patched(Patched(indexed, 38, 0), 42, 0), Os2Core(indexed), IndexedTo16},
            {"run-length data", indexed, RunLength(indexed), IndexedTo16},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(DescribeSource(row.variant)) << "described in memory";
            const Bytes expected = Converted(row.canonical, row.form);
            // A refused source comes back as an empty vector. Without this check two refusals
            // would compare equal and the row would pass.
            ASSERT_FALSE(expected.empty());
            Bytes actual = Converted(row.variant, row.form);
            // Chosen by the row's name, so renaming that row would send it down the plain
            // comparison, where the reserved bytes differ: SampleIndexed sets them to the entry's
            // index.
            if (std::string(row.name).starts_with("OS/2 header, 8")) {
                // 3-byte entries carry no reserved byte: it reads as 0.
                Bytes canonical = row.canonical;
                for (std::size_t i = 0; i < 256; ++i)
                    canonical[54 + 4 * i + 3] = 0;
                EXPECT_EQ(actual, Converted(canonical, row.form));
            } else {
                EXPECT_EQ(actual, expected);
            }
        }
    }
}

TEST_F(SourceVariants, ShortColourTableLeavesLaterEntriesAsTheyWere)
{
    // 20 entries in the file; the same picture with a full table whose
    // entries 20..255 hold what the workspace held converts the same way.
    const Bytes shortTable = [] {
        // SampleIndexed leaves a full 1024-byte table even for 20 colours. Erasing from 54 + 80 =
        // 134 up to 1078 keeps 20 entries of 4 bytes and brings the rows up to offset 134, which
        // the pixel offset then has to state.
        Bytes out = SampleIndexed(7, 4, 20);
        out.erase(out.begin() + 54 + 80, out.begin() + 1078);
        WriteU32(out, 10, 54 + 80);
        WriteU32(out, 14 + 32, 20);
        return out;
    }();
    // The count is set to 20 here as well, so both headers name the same number of colours and
    // what differs is how long the table is.
    Bytes full = SampleIndexed(7, 4, 20);
    WriteU32(full, 14 + 32, 20);
    for (std::size_t i = 20; i < 256; ++i) {
        // Blue, green, red and reserved, in file order, of the Quad(200, 100, i, 3) that Converted
        // puts into the workspace before loading. If the two drift apart the comparison fails
        // although the loader is right.
        full[54 + 4 * i] = static_cast<std::uint8_t>(i);
        full[54 + 4 * i + 1] = 100;
        full[54 + 4 * i + 2] = 200;
        full[54 + 4 * i + 3] = 3;
    }
    const Bytes expected = Converted(full, IndexedTo16);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Converted(shortTable, IndexedTo16), expected);
}

TEST_F(SourceVariants, FullTableIsReadWhateverTheColourCountSays)
{
    // A canonical file whose count says 252 still carries 256 entries, and
    // its pixels may name the last of them.
    std::vector<RGBQUAD> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(Quad(i, 0, 0, 1));
    // Index 253 lies past the stated 252 colours, whose last index is 251, but the pixel offset
    // leaves room for all 256 entries. The load must therefore accept it, unlike the malformed row
    // whose table really ends after one entry.
    Bytes bytes = Patched(IndexedBmp(2, 1, table, {253, 0}), 14 + 32, 252);
    auto w = NewWorkspace();
    WriteFile(directory / "c.bmp", bytes);
    ASSERT_TRUE(LoadIndexedSource(*w, (directory / "c.bmp").string()));
    // The entry read is the last one in the file, beyond the count, while the header keeps the
    // count as stated: neither is corrected to fit the other.
    EXPECT_EQ(w->palette256[255], Quad(255, 0, 0, 1));
    EXPECT_EQ(w->infoHeader.biClrUsed, 252u);
}

// One source that must be refused. The finding is the corpus file's name without its .bmp, or null
// where the row was not kept from the fuzzer; EveryKeptFuzzFindingIsAMalformedRow matches it
// against the folder.
struct MalformedRow {
    const char* name;
    Bytes bytes;
    ConversionError error;
    const char* finding = nullptr;  // the input the fuzzer kept for it, in fuzz/corpus
};

// The field is 16 bits wide. Patched would write 32 bits and overwrite the low half of the
// compression field behind it.
Bytes WithBitCount(Bytes bytes, std::uint16_t bitCount)
{
    WriteU16(bytes, 14 + 14, bitCount);
    return bytes;
}

// Malformed sources, each with the error it must be refused with.
std::vector<MalformedRow> MalformedRows()
{
    // The rows below are each a small change to one of these files. The 24-bit one has two rows of
    // 9 bytes padded to 12, so 54 + 24 = 78 bytes; the 8-bit one has two rows of 4 behind a full
    // table, so 1078 + 8 = 1086.
    const Bytes good = TrueColourBmp(MakePicture(3, 2, {1, 2, 3}));
    const Bytes goodIndexed = IndexedBmp(3, 2, {Quad(1, 1, 1), Quad(2, 2, 2)}, {0, 1, 0, 1, 0, 0});
    const Bytes rle = RunLength(SampleIndexed(6, 3, 256));
    // Keeps the headers and table of the 6 by 3 run-length file and puts the given bytes in place
    // of its data. The image size is set to 0, as the old one would describe data that is gone.
    auto rleWith = [&](std::initializer_list<std::uint8_t> data) {
        Bytes bytes(rle.begin(), rle.begin() + 1078);
        Append(bytes, data);
        WriteU32(bytes, 14 + 20, 0);
        return bytes;
    };
    const std::vector<std::uint32_t> pixels = {0x7FFF, 0x0001, 0x1234, 0x8000, 0x4210, 0x03E0};
    // A 3 by 2 picture of the six pixels above in the given layout. Rows that leave the masks out
    // pass zeros.
    auto masked = [&](std::uint16_t bitCount, std::uint32_t headerSize, std::uint32_t compression,
                      std::array<std::uint32_t, 4> masks = {}) {
        return MaskedBmp({bitCount, headerSize, compression, masks}, 3, 2, pixels);
    };
    // With a 40-byte header the three masks follow it, at 54 to 65, and the pixels start at 66. An
    // offset of 62 therefore cuts off the third mask, as 66 cuts off the fourth when there is an
    // alpha mask.
    const Bytes fields16 = masked(16, 40, 3, {0x7C00, 0x03E0, 0x001F});
    // The numbers decide which error is due. A pixel offset of 60 leaves 18 of the 24 bytes
    // needed, so the pixels are truncated. At 40000 by 60000 the rows take 120000 bytes each, 7.2
    // billion in all, more than 32 bits hold: too large. At 20000 by 20000 the 1.2 billion bytes
    // still fit, so the short file is what is refused. For the short table, offset 58 leaves room
    // for one entry, and the first pixel names entry 1.
    return {
        {"empty file", {}, ConversionError::ShorterThanHeaders},
        {"shorter than its info header", Cut(good, 53), ConversionError::ShorterThanHeaders},
        {"header size 20", Patched(good, 14, 20), ConversionError::UnsupportedHeader},
        {"header size absurd", Patched(good, 14, 0x7FFFFFF0), ConversionError::UnsupportedHeader},
        {"header longer than the file", Patched(good, 14, 108), ConversionError::ShorterThanHeaders},
        {"pixel offset inside the headers", Patched(Rebuilt(good, 124, 0, RowOrder::BottomUp, 0), 10, 100), ConversionError::UnsupportedOffset},
        {"pixel offset beyond the file", Patched(good, 10, 0x10000), ConversionError::UnsupportedOffset},
        {"pixel offset 0", Patched(good, 10, 0), ConversionError::UnsupportedOffset},
        {"gap leaves too few pixel bytes", Patched(good, 10, 60), ConversionError::TruncatedPixels},
        {"8-bit without a colour table", Patched(goodIndexed, 10, 54), ConversionError::UnsupportedOffset},
        {"colour count beyond a short table", Patched(Patched(goodIndexed, 14 + 32, 11), 10, 54 + 40), ConversionError::UnsupportedOffset},
        {"colour count absurd", Patched(Patched(goodIndexed, 14 + 32, 305402420), 10, 54 + 1000), ConversionError::UnsupportedOffset},
        {"bit fields on 24 bits", Patched(good, 30, 3), ConversionError::UnsupportedCompression},
        {"4-bit run-length on 8 bits", Patched(goodIndexed, 30, 2), ConversionError::UnsupportedCompression},
        {"JPEG inside", Patched(good, 30, 4), ConversionError::UnsupportedCompression},
        {"zero width", Patched(good, 18, 0), ConversionError::BadDimensions},
        {"negative width", Patched(good, 18, static_cast<std::uint32_t>(-3)), ConversionError::BadDimensions},
        {"zero height", Patched(good, 22, 0), ConversionError::BadDimensions},
        {"most negative height", Patched(good, 22, 0x80000000), ConversionError::BadDimensions, "found-most-negative-height"},
        {"top-down run-length data", Patched(rle, 22, static_cast<std::uint32_t>(-3)), ConversionError::BadDimensions},
        {"row size overflows", Patched(good, 18, 0x7FFFFFFF), ConversionError::TooLarge},
        {"image size overflows", Patched(Patched(good, 18, 40000), 22, 60000), ConversionError::TooLarge},
        {"huge picture in a small file", Patched(Patched(good, 18, 20000), 22, 20000), ConversionError::TruncatedPixels},
        {"huge run-length picture in a small file", Patched(Patched(rle, 18, 30000), 22, 20000), ConversionError::TooLarge},
        {"last row cut short", Cut(good, good.size() - 1), ConversionError::TruncatedPixels},
        {"colour table cut short", Cut(goodIndexed, 500), ConversionError::UnsupportedOffset},
        {"index beyond a short table", [&] { Bytes b = Patched(Patched(goodIndexed, 14 + 32, 1), 10, 58); b.resize(58 + 8); b[58] = 1; return b; }(), ConversionError::CorruptPixelData, "found-index-beyond-short-table"},
        {"rows past the top", rleWith({6, 1, 0, 0, 6, 1, 0, 0, 6, 1, 0, 0, 1, 1}), ConversionError::CorruptPixelData},
        {"delta past the top", rleWith({0, 2, 1, 9, 1, 1}), ConversionError::CorruptPixelData},
        {"end of line past the last row", rleWith({6, 1, 0, 0, 6, 1, 0, 0, 6, 1, 0, 0, 0, 0, 0, 1}), ConversionError::CorruptPixelData},
        // Refused at once: the cut-off literal after it is never read.
        {"end of line past the last row, then data cut off", rleWith({0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 1}), ConversionError::CorruptPixelData},
        {"delta after the last row", rleWith({0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1}), ConversionError::CorruptPixelData},
        {"16-bit mask not one run of bits", masked(16, 40, 3, {0x7C01, 0x03E0, 0x001C}), ConversionError::UnusableChannelMasks},
        {"16-bit mask beyond 16 bits", masked(16, 40, 3, {0x7C000, 0x03E0, 0x001F}), ConversionError::UnusableChannelMasks},
        {"colour masks overlap", masked(16, 124, 3, {0x7E00, 0x03E0, 0x001F}), ConversionError::UnusableChannelMasks},
        {"32-bit mask not one run of bits", masked(32, 40, 6, {0xF0F00000, 0xFF00, 0xFF, 0xFF000000}), ConversionError::UnusableChannelMasks},
        {"16 bits, run-length compression", masked(16, 40, 1), ConversionError::UnsupportedCompression},
        {"32 bits, 4-bit run-length compression", masked(32, 108, 2), ConversionError::UnsupportedCompression},
        {"32 bits, JPEG inside", masked(32, 40, 4), ConversionError::UnsupportedCompression},
        {"16 bits, 64-byte OS/2 2.x header", masked(16, 64, 0), ConversionError::UnsupportedHeader},
        {"32 bits, 16-byte OS/2 2.x header", masked(32, 16, 0), ConversionError::UnsupportedHeader},
        {"bit fields cut off by the pixel offset", Patched(fields16, 10, 62), ConversionError::UnsupportedOffset},
        {"alpha mask cut off by the pixel offset", Patched(masked(32, 40, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}), 10, 66), ConversionError::UnsupportedOffset},
        {"16-bit rows cut short", Cut(fields16, fields16.size() - 1), ConversionError::TruncatedPixels},
        // Found by the fuzzer: each row names the input it kept (fuzz/corpus).
        {"32 bits, run-length compression, header cut short", Cut(masked(32, 108, 1), 58), ConversionError::UnsupportedCompression, "found-32-bit-run-length-header-cut-short"},
        {"32 bits, 64-byte OS/2 2.x header cut short", Cut(masked(32, 64, 0), 70), ConversionError::UnsupportedHeader, "found-32-bit-os2v2-64-header"},
        {"16-bit masks beyond the pixel in a 52-byte header", masked(16, 52, 3, {0, 0xFFFF00, 0x2FF}), ConversionError::UnusableChannelMasks, "found-16-bit-masks-beyond-the-pixel"},
        {"32 bits, zero height", Patched(masked(32, 52, 3, {0xFF000000, 0xFF00, 0xFF}), 22, 0), ConversionError::BadDimensions, "found-32-bit-zero-height"},
        {"V5 header, top-down, width 2013265925", Patched(Patched(Rebuilt(good, 124, 0, RowOrder::BottomUp, 0), 18, 2013265925), 22, 0xFF000000), ConversionError::TooLarge, "found-v5-top-down-width-2013265925"},
        {"8 bits, compression 808537600", Patched(goodIndexed, 30, 808537600), ConversionError::UnsupportedCompression, "found-8-bit-compression-808537600"},
        {"header size 0", Patched(goodIndexed, 14, 0), ConversionError::UnsupportedHeader, "found-header-size-0-read-as-8-bit"},
        {"run-length data end early", rleWith({6, 1, 0, 0}), ConversionError::TruncatedPixels, "found-run-length-data-end-early-overwriting"},
        {"literal cut off", rleWith({0, 6, 1, 2}), ConversionError::TruncatedPixels},
        {"one byte", Bytes{0x2F}, ConversionError::ShorterThanHeaders, "found-one-byte"},
        {"24 bits, 52-byte header cut short", Cut(Rebuilt(good, 52, 0, RowOrder::BottomUp, 0), 62), ConversionError::ShorterThanHeaders,
         "found-52-byte-header-cut-short"},
        {"8 bits, 64-byte OS/2 2.x header, pixel offset 0", Patched(Rebuilt(goodIndexed, 64, 0, RowOrder::BottomUp, 1024), 10, 0),
         ConversionError::UnsupportedOffset, "found-os2v2-pixel-offset-0"},
        {"run-length data read as 24 bits", WithBitCount(rle, 24), ConversionError::UnsupportedCompression,
         "found-run-length-data-read-as-24-bit"},
        {"run-length picture 393216 wide", Patched(rle, 18, 393216), ConversionError::TooLarge, "found-run-length-width-393216"},
        {"V5 header, negative width", Patched(Rebuilt(good, 124, 0, RowOrder::BottomUp, 0), 18, 0xFF000005), ConversionError::BadDimensions,
         "found-v5-negative-width"},
        // Refused by its header while the workspace held the rows of the file before.
        {"24 bits, run-length compression, after a decoded file", Patched(good, 30, 1), ConversionError::UnsupportedCompression,
         "found-24-bit-run-length-refused-after-a-decoded-file"},
    };
}

// The load the driver picks by the bit count, of the file at path holding bytes.
FileResult LoadByBitCount(ConversionWorkspace& w, const std::string& path, const Bytes& bytes)
{
    // Looks at the low byte of the bit count alone. A file too short to have one goes to the
    // true-colour load, which then has to refuse it.
    const bool indexed = bytes.size() > 28 && bytes[28] == 8;
    return indexed ? LoadIndexedSource(w, path) : LoadTrueColourSource(w, path);
}

TEST_F(SourceVariants, MalformedSourcesAreRefusedWithTheirReason)
{
    for (const MalformedRow& row : MalformedRows()) {
        SCOPED_TRACE(row.name);
        auto w = NewWorkspace();
        // Marks in both palettes, which a refused load must leave alone.
        w->palette256[1] = Quad(9, 8, 7, 6);
        w->palette16[1] = Quad(5, 4, 3, 2);
        // The rows of the file before: a refusal leaves no pixels behind.
        w->sourcePixels.AssignZeroed(3);
        const std::string path = (directory / "bad.bmp").string();
        WriteFile(path, row.bytes);
        const FileResult loaded = LoadByBitCount(*w, path, row.bytes);
        // A row that loads ends the test here, so error() below is asked only of a refusal.
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), row.error) << ErrorReason(loaded.error());
        EXPECT_EQ(w->palette256[1], Quad(9, 8, 7, 6));
        EXPECT_EQ(w->palette16[1], Quad(5, 4, 3, 2));
        EXPECT_TRUE(w->sourcePixels.empty()) << "the rows of the file before stayed";
        EXPECT_EQ(ReadFile(path), row.bytes);
        // The load has just emptied the buffer. It is filled again so that the check after
        // DecodeSource shows that this call empties it too.
        w->sourcePixels.AssignZeroed(3);
        const FileResult decoded = DecodeSource(row.bytes, *w);
        ASSERT_FALSE(decoded) << "decoded in memory";
        EXPECT_EQ(decoded.error(), row.error) << "decoded in memory";
        EXPECT_TRUE(w->sourcePixels.empty()) << "the rows of the file before stayed (decoded in memory)";
        // Everything but damaged pixel data shows in the headers alone.
        const bool inThePixels = row.error == ConversionError::CorruptPixelData ||
                                 (row.error == ConversionError::TruncatedPixels && row.bytes[30] == 1);
        if (!inThePixels) {
            const auto checked = CheckSourceLimits(path);
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), row.error);
            const auto described = DescribeSource(row.bytes);
            ASSERT_FALSE(described) << "described in memory";
            EXPECT_EQ(described.error(), row.error) << "described in memory";
        }
    }
}

// Every input the fuzzer found and kept is a row of the table above, and the
// kept input itself, steered as the fuzz target drops it, is refused with that
// row's error.
TEST_F(SourceVariants, EveryKeptFuzzFindingIsAMalformedRow)
{
    // Keyed by file name, so no two rows may name the same finding: the later one would replace
    // the earlier.
    std::map<std::string, ConversionError> errorOfFinding;
    for (const MalformedRow& row : MalformedRows())
        if (row.finding != nullptr)
            errorOfFinding[std::string(row.finding) + ".bmp"] = row.error;
    int findings = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PIROKEL_FUZZ_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("found-"))
            continue;
        SCOPED_TRACE(name);
        ++findings;
        const auto row = errorOfFinding.find(name);
        // Ends the test before the iterator is used, since without a match there is no row to take
        // the error from.
        ASSERT_NE(row, errorOfFinding.end()) << "no row of the malformed table names this finding";
        // The kept file is not loaded as it stands: what is written and loaded is the source that
        // Steer makes of it.
        const Bytes steered = Steer(ReadFile(entry.path())).source;
        const std::string path = (directory / "found.bmp").string();
        WriteFile(path, steered);
        auto w = NewWorkspace();
        const FileResult loaded = LoadByBitCount(*w, path, steered);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), row->second) << ErrorReason(loaded.error());
        // Crossing off what was found leaves only the rows whose file is absent, which the last
        // loop reports. The check thus runs both ways: no file without a row and no row without a
        // file.
        errorOfFinding.erase(row);
    }
    EXPECT_GT(findings, 0) << "no findings in " << PIROKEL_FUZZ_CORPUS_DIR;
    for (const auto& [name, error] : errorOfFinding)
        ADD_FAILURE() << "a row names " << name << ", which is not in " << PIROKEL_FUZZ_CORPUS_DIR;
}

// The file wrapper reads or maps a source and decodes it in pieces; the same
// bytes decoded whole from memory (as the fuzz target decodes them) give the
// same workspace or the same refusal. Every kept fuzz input, seeds and
// findings, and every malformed row.
TEST_F(SourceVariants, DecodedFromMemoryAsLoadedFromTheFile)
{
    std::vector<std::pair<std::string, Bytes>> sources;
    for (const auto& entry : std::filesystem::directory_iterator(PIROKEL_FUZZ_CORPUS_DIR))
        sources.emplace_back(entry.path().filename().string(), Steer(ReadFile(entry.path())).source);
    for (const MalformedRow& row : MalformedRows())
        sources.emplace_back(row.name, row.bytes);
    // Guards against a pass that compared next to nothing.
    ASSERT_GT(sources.size(), 40u);
    int decodedWhole = 0;
    for (const auto& [name, bytes] : sources) {
        SCOPED_TRACE(name);
        const std::string path = (directory / "s.bmp").string();
        WriteFile(path, bytes);
        auto fromFile = NewWorkspace();
        auto fromMemory = NewWorkspace();
        // The load of the kind the driver would pick from the header.
        const auto header = ReadInfoHeader(bytes);
        // Bytes without a readable info header go to the true-colour load, whose refusal is then
        // compared with that of DecodeSource. DecodeSource is not told the kind and finds it from
        // the bytes.
        const bool indexed = header && header->biBitCount == 8;
        const FileResult loaded = indexed ? LoadIndexedSource(*fromFile, path) : LoadTrueColourSource(*fromFile, path);
        const FileResult decoded = DecodeSource(bytes, *fromMemory);
        ASSERT_EQ(decoded.has_value(), loaded.has_value());
        // For refusals the errors must agree and the workspaces are not compared. Only sources
        // that both ways accepted reach the checks below and are counted.
        if (!loaded) {
            EXPECT_EQ(decoded.error(), loaded.error()) << ErrorReason(loaded.error());
            continue;
        }
        ++decodedWhole;
        // Encoding both headers turns their comparison into one of the bytes they would have in a
        // file.
        std::array<std::uint8_t, infoHeaderSize> fileRecord{}, memoryRecord{};
        EncodeInfoHeader(fromFile->infoHeader, fileRecord);
        EncodeInfoHeader(fromMemory->infoHeader, memoryRecord);
        EXPECT_EQ(fileRecord, memoryRecord);
        EXPECT_TRUE(std::ranges::equal(fromFile->sourcePixels.bytes(), fromMemory->sourcePixels.bytes()));
        EXPECT_EQ(fromFile->palette256, fromMemory->palette256);
    }
    // The malformed rows are all refused, so the accepted sources have to come from the corpus
    // folder. This keeps the test from passing on refusals alone.
    EXPECT_GT(decodedWhole, 20);
}

// A channel value is scaled by 255 over its largest value and rounded. Green 16 of 31 gives 131.6,
// stored as 132, where a shift by three would give 128; 32 of 63 gives 129.5, stored as 130; 3 of
// 7 gives 109.3, stored as 109; and 512 of 1023 gives 127.6, stored as 128. A channel whose mask
// is 0 reads as 0.
TEST_F(SourceVariants, ChannelsWidenByRoundingNotByShifting)
{
    // 5-5-5: red 31, green 16, blue 1; 5-6-5: green 32 of 63; 2-3-1; a
    // 10-bit red. Stored blue, green, red.
    struct Row { const char* name; MaskedForm form; std::uint32_t pixel; std::array<std::uint8_t, 3> stored; };
    const Row rows[] = {
        {"5-5-5", {16, 40, 0}, 31u << 10 | 16u << 5 | 1u, {8, 132, 255}},
        {"5-6-5", {16, 40, 3, {0xF800, 0x07E0, 0x001F}}, 32u << 5 | 31u, {255, 130, 0}},
        {"2-3-1", {16, 40, 3, {0x30, 0x0E, 0x01}}, 1u << 4 | 3u << 1 | 1u, {255, 109, 85}},
        {"10-10-10", {32, 124, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}}, 512u << 20 | 1023u << 10 | 1u, {0, 255, 128}},
        {"no blue bits", {32, 40, 3, {0xFF000000, 0x00FF0000, 0}}, 0xC0DEFFFF, {0, 0xDE, 0xC0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto w = NewWorkspace();
        WriteFile(directory / "m.bmp", MaskedBmp(row.form, 1, 1, {row.pixel}));
        ASSERT_TRUE(LoadTrueColourSource(*w, (directory / "m.bmp").string()));
        // Whatever the source's bit count, the loaded rows are 24-bit ones: one pixel of 3 bytes,
        // padded to 4.
        ASSERT_EQ(w->sourcePixels.size(), 4u);
        EXPECT_EQ((std::array<std::uint8_t, 3>{w->sourcePixels[0], w->sourcePixels[1], w->sourcePixels[2]}), row.stored);
        EXPECT_EQ(w->sourcePixels[3], 0) << "row padding";
    }
}

TEST_F(SourceVariants, RunLengthDataDecodeIntoTheirRows)
{
    // Width 6, three rows of stride 8, stored bottom row first.
    struct Row { const char* name; Bytes data; std::vector<std::uint8_t> rows; };
    // In the first row two 7s are followed by a delta of 2 right and 0 up, so the 9s land at x = 4
    // and 5. In the second, six of the seven 1s fit and the run of 4s is dropped whole; the
    // literal of 5 fills x = 0 to 4, and of the next one only the 6 fits, at x = 5. Dropped
    // literal pixels and the pad byte must still be consumed, or the marks after them would be
    // misread.
    const Row rows[] = {
        // Skipped pixels and the rows after the end of the picture take index 0.
        {"a delta over two pixels, the end of the picture after row 0", {2, 7, 0, 2, 2, 0, 2, 9, 0, 1},
         {7, 7, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // A run of 7, then a run wholly past the width; a literal of 5 and one of 3 ending past it.
        {"pixels past the width dropped", {7, 1, 2, 4, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 3, 6, 7, 8, 0, 0, 0, 0, 1},
         {1, 1, 1, 1, 1, 1, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Only the headers and the table of this file are used; its own data is replaced by that of
    // each row.
    const Bytes base = RunLength(SampleIndexed(6, 3, 256));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes bytes(base.begin(), base.begin() + 1078);
        Append(bytes, row.data);
        WriteU32(bytes, 14 + 20, 0);
        auto w = NewWorkspace();
        WriteFile(directory / "r.bmp", bytes);
        ASSERT_TRUE(LoadIndexedSource(*w, (directory / "r.bmp").string()));
        EXPECT_EQ(std::vector<std::uint8_t>(w->sourcePixels.data(), w->sourcePixels.data() + w->sourcePixels.size()), row.rows);
        // The workspace now holds plain rows, so its header must no longer call them run-length
        // data.
        EXPECT_EQ(w->infoHeader.biCompression, 0u);
    }
}

}  // namespace
}  // namespace pirokel::test
