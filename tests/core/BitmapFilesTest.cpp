// Reading sources and writing results: layouts, sizes, kept fields, carried
// palette entries, refusals of sources outside the limits, and writes that
// never leave a partial or stale file.
#include "WorkspaceFixtures.h"

#include "core/BitmapFiles.h"
#include "core/MappedSource.h"
#include "core/StoredRows.h"
#include "reduce/Reducer.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>
#include <sys/resource.h>

namespace pirokel::test {
namespace {

using enum ReductionForm;
namespace fs = std::filesystem;

// Each row of a bitmap is padded to a multiple of four bytes. Width 5 needs 15 bytes at 24 bits, 5
// at 8 bits and 3 at 4 bits, which become 16, 8 and 4. Width 9 has an odd last pixel at 4 bits:
// 4.5 bytes count as 5, then pad to 8. Width 8 is the case where 24 and 8 need no padding.
TEST(Strides, FollowTheRowPaddingRule)
{
    struct Row { int width; std::int64_t trueColour, indexed, packed; };
    for (const Row& row : {Row{1, 4, 4, 4}, Row{5, 16, 8, 4}, Row{9, 28, 12, 8}, Row{8, 24, 8, 4}, Row{2, 8, 4, 4}}) {
        EXPECT_EQ(TrueColourStride(row.width), row.trueColour) << row.width;
        EXPECT_EQ(IndexedStride(row.width), row.indexed) << row.width;
        EXPECT_EQ(PackedStride(row.width), row.packed) << row.width;
    }
}

// The values are chosen so that a wrong byte order or a lost sign shows: -5 is 0xFFFFFFFB, so its
// lowest byte 0xFB must stand first, at offset 4, and 0x01020304 must begin with 0x04 at offset 8
// and end with 0x01 at offset 11. Decoding then has to give the negative numbers back as negative
// and 0xA0B0C0D0 as unsigned.
TEST(Records, RoundTripAsLittleEndianBytes)
{
    BITMAPINFOHEADER info{40, -5, 0x01020304, 1, 24, 7, 0xA0B0C0D0, -1, 2835, 252, 17};
    std::array<std::uint8_t, 40> bytes{};
    EncodeInfoHeader(info, bytes);
    EXPECT_EQ(bytes[4], 0xFB);
    EXPECT_EQ(bytes[8], 0x04);
    EXPECT_EQ(bytes[11], 0x01);
    EXPECT_EQ(bytes[20], 0xD0);
    const BITMAPINFOHEADER back = DecodeInfoHeader(bytes);
    EXPECT_EQ(back.biWidth, -5);
    EXPECT_EQ(back.biHeight, 0x01020304);
    EXPECT_EQ(back.biSizeImage, 0xA0B0C0D0u);
    EXPECT_EQ(back.biXPelsPerMeter, -1);
    EXPECT_EQ(back.biClrImportant, 17u);
}

// Every test gets its own directory, workspace and reducer, so no palette entries or files carry
// over from one test to the next; what carries over between files is tested inside a single test.
// The directory is declared first and is therefore destroyed last, after the workspace that may
// still map a file in it.
class BitmapFiles : public ::testing::Test {
protected:
    TemporaryDirectory directory;
    std::unique_ptr<ConversionWorkspace> w = NewWorkspace();
    Reducer reducer;
    // Writes the bytes under the name in the test's directory and returns the full path as the
    // string the loaders take. A name used again, as in the loops below, stands for the new
    // contents.
    std::string Put(const std::string& name, const Bytes& bytes)
    {
        WriteFile(directory / name, bytes);
        return (directory / name).string();
    }
};

// The pixels begin after 14 bytes of file header, 40 of info header and the table: 54 + 256 * 4 =
// 1078, or 54 + 16 * 4 = 118. Three rows of 8 bytes then give 1102 in all, and three rows of 4
// bytes give 130.
TEST_F(BitmapFiles, FiveByThreeGivesTheExpectedSizesAndZeroPadding)
{
    Picture picture = MakePicture(5, 3, {200, 10, 10});
    picture.at(4, 1) = {1, 2, 3};
    const std::string source = Put("a.bmp", TrueColourBmp(picture));
    ASSERT_TRUE(LoadTrueColourSource(*w, source));
    // Five pixels of 3 bytes pad to 16, times three rows.
    EXPECT_EQ(w->sourcePixels.size(), 48u);

    ReduceToPalette(*w, {TrueColourTo256}, reducer);
    ASSERT_TRUE(WriteBitmap8(*w, (directory / "a256.bmp").string()));
    const Bytes eight = ReadFile(directory / "a256.bmp");
    ASSERT_EQ(eight.size(), 1102u);
    EXPECT_EQ(eight[0], 'B');
    EXPECT_EQ(eight[1], 'M');
    EXPECT_EQ(ReadU32(eight, 2), 1102u);
    EXPECT_EQ(ReadU32(eight, 10), 1078u);
    // Offset 20 of the info header is biSizeImage, which counts the row padding: 3 * 8 = 24.
    EXPECT_EQ(ReadU32(eight, 14 + 20), 24u);
    for (int row = 0; row < 3; ++row)
        for (int pad = 5; pad < 8; ++pad)
            EXPECT_EQ(eight[static_cast<std::size_t>(1078 + row * 8 + pad)], 0) << row;

    PutTrueColour(*w, picture);
    ReduceToPalette(*w, {TrueColourTo16}, reducer);
    ASSERT_TRUE(WriteBitmap4(*w, (directory / "a16.bmp").string()));
    const Bytes four = ReadFile(directory / "a16.bmp");
    ASSERT_EQ(four.size(), 130u);
    EXPECT_EQ(ReadU32(four, 10), 118u);
    EXPECT_EQ(ReadU32(four, 14 + 20), 12u);
    EXPECT_EQ(four[14 + 14], 4);
    for (int row = 0; row < 3; ++row) {
        // Five pixels of half a byte end in the upper half of byte 2, so the lower half of that
        // byte and the whole of byte 3 are padding.
        EXPECT_EQ(four[static_cast<std::size_t>(118 + row * 4 + 2)] & 0x0F, 0) << row;
        EXPECT_EQ(four[static_cast<std::size_t>(118 + row * 4 + 3)], 0) << row;
    }
}

// One pixel still takes a padded row of 4 bytes after a full table: 1078 + 4 = 1082 and 118 + 4 =
// 122. The table is not shortened to the one colour in use.
TEST_F(BitmapFiles, OnePixelFilesAreShortestPossible)
{
    const std::string source = Put("one.bmp", TrueColourBmp(MakePicture(1, 1, {9, 9, 9})));
    ASSERT_TRUE(LoadTrueColourSource(*w, source));
    ReduceToPalette(*w, {TrueColourTo256}, reducer);
    ASSERT_TRUE(WriteBitmap8(*w, (directory / "8.bmp").string()));
    EXPECT_EQ(fs::file_size(directory / "8.bmp"), 1082u);
    ReduceToPalette(*w, {TrueColourTo16}, reducer);
    ASSERT_TRUE(WriteBitmap4(*w, (directory / "4.bmp").string()));
    EXPECT_EQ(fs::file_size(directory / "4.bmp"), 122u);
}

TEST_F(BitmapFiles, KeptFieldsAndColourCountsThatDescribeTheWrittenTable)
{
    struct Row { std::uint32_t clrUsed, clrImportant; std::uint32_t used4, important4; };
    // The written table has 16 entries. A used count of 16 stays, while 3, 252 and 256 become 0,
    // which in a 4-bit file means the full 16. An important count stays when it fits in the table,
    // as 2 and 16 do, and becomes 0 when it is larger.
    const Row rows[] = {{0, 0, 0, 0}, {256, 256, 0, 0}, {252, 252, 0, 0}, {16, 16, 16, 16}, {3, 2, 0, 2}};
    for (const Row& row : rows) {
        Bytes bytes = IndexedBmp(3, 2, {Quad(1, 2, 3), Quad(4, 5, 6)}, {0, 1, 0, 1, 1, 0});
        bytes[14 + 24] = 0x13;  // biXPelsPerMeter
        bytes[14 + 28] = 0x37;  // biYPelsPerMeter
        WriteU32(bytes, 14 + 32, row.clrUsed);
        WriteU32(bytes, 14 + 36, row.clrImportant);
        const std::string source = Put("p.bmp", bytes);
        ASSERT_TRUE(LoadIndexedSource(*w, source));
        ReduceToPalette(*w, {IndexedTo16}, reducer);
        ASSERT_TRUE(WriteBitmap4(*w, (directory / "p16.bmp").string()));
        const Bytes out = ReadFile(directory / "p16.bmp");
        EXPECT_EQ(out[14 + 24], 0x13);
        EXPECT_EQ(out[14 + 28], 0x37);
        // Offset 16 is biCompression; 0 says that the rows are uncompressed.
        EXPECT_EQ(ReadU32(out, 14 + 16), 0u);
        EXPECT_EQ(ReadU32(out, 14 + 32), row.used4) << row.clrUsed;
        EXPECT_EQ(ReadU32(out, 14 + 36), row.important4) << row.clrImportant;
    }
}

TEST_F(BitmapFiles, ColourTableOfAnIndexedSourceCarriesIntoALaterFile)
{
    // An 8-bit file's table with reserved bytes set, then a 24-bit file with
    // two colours: the later table keeps the reserved bytes everywhere and the
    // earlier colours above the two new entries.
    std::vector<RGBQUAD> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(Quad(i, 255 - i, 7, i ^ 0x5A));
    ASSERT_TRUE(LoadIndexedSource(*w, Put("i.bmp", IndexedBmp(2, 1, table, {0, 1}))));
    Picture picture = MakePicture(2, 1, {10, 20, 30});
    picture.at(1, 0) = {0, 255, 7};  // entry 0's colour
    ASSERT_TRUE(LoadTrueColourSource(*w, Put("t.bmp", TrueColourBmp(picture))));
    ReduceToPalette(*w, {TrueColourTo256}, reducer);
    ASSERT_TRUE(WriteBitmap8(*w, (directory / "t256.bmp").string()));
    const Bytes out = ReadFile(directory / "t256.bmp");
    // The file stores an entry as blue, green, red, reserved, and Quad takes red first, so the
    // first three bytes are read in reverse.
    auto entry = [&](std::size_t i) { return Quad(out[54 + 4 * i + 2], out[54 + 4 * i + 1], out[54 + 4 * i], out[54 + 4 * i + 3]); };
    EXPECT_EQ(entry(0), Quad(0, 255, 7, 0x5A));
    EXPECT_EQ(entry(1), Quad(10, 20, 30, 1 ^ 0x5A));
    EXPECT_EQ(entry(2), Quad(2, 253, 7, 2 ^ 0x5A));
    EXPECT_EQ(entry(255), Quad(255, 0, 7, 255 ^ 0x5A));
    // The first pixel has index 1 and the second index 0: the indices follow the new table, not
    // the order in which the colours appear in the picture.
    EXPECT_EQ(out[1078], 1);
    EXPECT_EQ(out[1079], 0);
}

// A canonical source is a view of the mapped file. Cut short after it was
// loaded, as another program may do while it is converted, it neither ends the
// process nor passes for whole: the bytes it lost read as zeros, and the
// source is reported unread, also when the file is written whole again before
// it is asked. A file then loaded whole is whole again.
TEST_F(BitmapFiles, MappedSourceCutShortWhileConvertedIsNotReadWhole)
{
    struct Row {
        const char* name;
        Bytes bytes;
        ReductionForm form;
        std::uintmax_t cutTo;
        bool writtenAgain;
    };
    std::vector<std::uint8_t> indices(300 * 200);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>(i * 7 % 251);
    std::vector<RGBQUAD> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(Quad(i, i * 3 % 256, 255 - i));
    Picture photo = MakePicture(200, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            photo.at(x, y) = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 2), static_cast<std::uint8_t>(x ^ y)};
    // The photo's file has 54 + 600 * 100 = 60054 bytes, so cutting it to 60 or 4096 takes whole
    // pages away, and touching those raises SIGBUS. The 20 by 20 file has 1254 bytes, within one
    // page of 4096: cut to 800, the lost bytes read as zeros with no signal, so the loss has to be
    // noticed another way.
    const Row rows[] = {
        {"PagesGoneUnderThePasses", TrueColourBmp(photo), TrueColourTo256, 60, false},
        {"CutInsideItsOnlyPage", TrueColourBmp(MakePicture(20, 20, {9, 8, 7})), TrueColourTo16, 800, false},
        {"IndexedCutToNothing", IndexedBmp(300, 200, table, indices), IndexedTo16, 0, false},
        {"CutAndWrittenWholeAgain", TrueColourBmp(photo), TrueColourTo16, 4096, true},
    };
    // The program installs the guard in its main; so does this test, which maps.
    ASSERT_TRUE(InstallMappedSourceGuard());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string source = Put("cut.bmp", row.bytes);
        ASSERT_TRUE(row.form == IndexedTo16 ? LoadIndexedSource(*w, source) : LoadTrueColourSource(*w, source));
        // Were the source copied into memory, the cut below would not reach it and the case would
        // test nothing.
        ASSERT_TRUE(w->sourcePixels.IsMapped());
        EXPECT_TRUE(SourceReadWhole(*w));
        fs::resize_file(source, row.cutTo);
        ReduceToPalette(*w, {row.form}, reducer);
        if (row.writtenAgain)
            WriteFile(source, row.bytes);
        // In the last case the file has its full size again by now, so its present length alone
        // cannot reveal that the passes ran over missing bytes.
        const FileResult read = SourceReadWhole(*w);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), ConversionError::ReadFailed);

        // The same workspace is used on purpose: the loss belongs to the source that was cut and
        // must not be reported for the next one.
        ASSERT_TRUE(LoadTrueColourSource(*w, Put("whole.bmp", TrueColourBmp(photo))));
        ReduceToPalette(*w, {TrueColourTo256}, reducer);
        EXPECT_TRUE(SourceReadWhole(*w));
    }
}

// Rows written while another thread still stores them make the file the
// whole write makes, at 256 and at 16 colours and for a picture whose
// colours fit (no rows are reported, only the end). A reduction that fails,
// before its palette or after its last row, puts nothing in place: the
// earlier output stays and no temporary file is left.
TEST_F(BitmapFiles, RowsWrittenWhileStoredMakeTheWholeWritesFileOrNone)
{
    // Over the writer's slice of 1 MiB, so that it waits for rows at least once.
    Picture photo = MakePicture(1200, 1000);
    // At 256 colours the rows take 1200 * 1000 = 1,200,000 bytes, more than the 1,048,576 of a
    // slice; at 16 colours they take 600,000.
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1200; ++x)
            photo.at(x, y) = {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 3), static_cast<std::uint8_t>((x ^ y) * 5)};
    const std::string photoPath = Put("photo.bmp", TrueColourBmp(photo));
    const std::string fewPath = Put("few.bmp", TrueColourBmp(MakePicture(1200, 1000, {1, 2, 3})));
    const std::string output = (directory / "out.bmp").string();

    enum class End { Succeeds, FailsBeforeThePalette, FailsAfterTheRows };
    struct Row {
        const char* name;
        const std::string& source;
        ReductionForm form;
        End end;
    };
    const Row rows[] = {
        {"256 colours", photoPath, TrueColourTo256, End::Succeeds},
        {"16 colours", photoPath, TrueColourTo16, End::Succeeds},
        {"colours that fit", fewPath, TrueColourTo256, End::Succeeds},
        {"fails before the palette", photoPath, TrueColourTo256, End::FailsBeforeThePalette},
        {"fails after the rows", photoPath, TrueColourTo16, End::FailsAfterTheRows},
    };
    // With no stored rows given, the write runs on a reduction that is already complete; with
    // them, it runs beside the thread that reports to them. Nothing else differs, so the two files
    // can be compared byte for byte.
    auto write = [&](ReductionForm form, StoredRows* stored) {
        return form == TrueColourTo256 ? WriteBitmap8(*w, output, OutputPlace::BesideTheSource, nullptr, stored)
                                       : WriteBitmap4(*w, output, OutputPlace::BesideTheSource, nullptr, stored);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(LoadTrueColourSource(*w, row.source));
        ReduceToPalette(*w, {row.form}, reducer);
        ASSERT_TRUE(write(row.form, nullptr));
        // This file serves twice: as the expected result where the reduction succeeds, and as the
        // earlier output that must survive where it fails.
        const Bytes whole = ReadFile(output);

        ASSERT_TRUE(LoadTrueColourSource(*w, row.source));
        StoredRows stored;
        // A failure before the palette is played by running no reduction at all, so the writer
        // meets the end without a single row. A failure after the rows lets the reduction finish
        // and then reports it as failed, so the writer has everything and must still discard it.
        std::thread reduction([&] {
            if (row.end != End::FailsBeforeThePalette)
                ReduceToPalette(*w, {row.form}, reducer, &stored);
            stored.End(row.end == End::Succeeds);
        });
        // The writer runs on this thread while the other one reduces. No ASSERT may stand between
        // the start of the thread and its join: it would return from the test, and destroying a
        // thread that is still joinable ends the process.
        const FileResult written = write(row.form, &stored);
        reduction.join();
        EXPECT_EQ(written.has_value(), row.end == End::Succeeds);
        EXPECT_EQ(ReadFile(output), whole);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory.path()))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        EXPECT_EQ(names, (std::vector<std::string>{"few.bmp", "out.bmp", "photo.bmp"}));
    }

    // Rows that come slowly, a slice at a time, into a buffer that held none
    // of them: a writer that ran ahead of them would write the zeros.
    ASSERT_TRUE(LoadTrueColourSource(*w, photoPath));
    ReduceToPalette(*w, {TrueColourTo256}, reducer);
    ASSERT_TRUE(WriteBitmap8(*w, output));
    const Bytes whole = ReadFile(output);
    const std::span<std::uint8_t> pixels(w->outputPixels.WritableData(), w->outputPixels.size());
    const Bytes made(pixels.begin(), pixels.end());
    // The finished pixels are kept in a copy and the buffer is cleared, so that a row written too
    // early shows as zeros in the file.
    std::ranges::fill(pixels, std::uint8_t{0});
    StoredRows stored;
    std::thread maker([&] {
        stored.Begin();
        constexpr std::size_t slice = 100'000;
        // 1,200,000 bytes in steps of 100,000 make twelve slices, each at least 2 ms after the one
        // before.
        for (std::size_t at = 0; at < made.size(); at += slice) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const std::size_t end = std::min(made.size(), at + slice);
            std::copy(made.begin() + static_cast<std::ptrdiff_t>(at), made.begin() + static_cast<std::ptrdiff_t>(end), pixels.begin() + static_cast<std::ptrdiff_t>(at));
            // Publish takes the total number of bytes ready from the start, not the length of this
            // slice, and must follow the copy: bytes once published may be written at once.
            stored.Publish(end);
        }
        stored.End(true);
    });
    // Without this the comparison at the end could pass on the file left by the earlier write.
    fs::remove(output);
    EXPECT_TRUE(WriteBitmap8(*w, output, OutputPlace::BesideTheSource, nullptr, &stored));
    maker.join();
    EXPECT_EQ(ReadFile(output), whole);
}

TEST_F(BitmapFiles, FirstFileAfterStartWritesUnusedEntriesAsZero)
{
    ASSERT_TRUE(LoadTrueColourSource(*w, Put("t.bmp", TrueColourBmp(MakePicture(1, 1, {10, 20, 30})))));
    ReduceToPalette(*w, {TrueColourTo256}, reducer);
    ASSERT_TRUE(WriteBitmap8(*w, (directory / "o.bmp").string()));
    const Bytes out = ReadFile(directory / "o.bmp");
    // Offset 54 + 8 is entry 2, so the check covers entries 2 to 255, up to the pixels at 1078.
    for (std::size_t i = 54 + 8; i < 1078; ++i)
        ASSERT_EQ(out[i], 0) << i;
}

TEST_F(BitmapFiles, MissingPathIsAnErrorAndCreatesNothing)
{
    const std::string path = (directory / "none.bmp").string();
    // All three readers have to refuse the path with the same error, and none of them may create
    // the file by opening it.
    for (const FileResult& result : {ReadBitmapHeaders(*w, path), LoadTrueColourSource(*w, path), LoadIndexedSource(*w, path)}) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), ConversionError::CannotOpen);
    }
    EXPECT_FALSE(fs::exists(path));
    // On POSIX systems a directory can be opened for reading, so a successful open alone does not
    // make a path a source.
    const auto directoryAsSource = LoadTrueColourSource(*w, directory.path().string());
    ASSERT_FALSE(directoryAsSource);
    EXPECT_EQ(directoryAsSource.error(), ConversionError::CannotOpen);
}

TEST_F(BitmapFiles, WritingReplacesALongerOldFileWhole)
{
    const std::string output = Put("old.bmp", Bytes(5000, 0xEE));
    ASSERT_TRUE(LoadTrueColourSource(*w, Put("s.bmp", TrueColourBmp(MakePicture(2, 2, {1, 1, 1})))));
    ReduceToPalette(*w, {TrueColourTo256}, reducer);
    ASSERT_TRUE(WriteBitmap8(*w, output));
    // Two rows of 4 bytes follow the table, 1086 bytes in all; anything longer would be a
    // remainder of the old 5000.
    EXPECT_EQ(fs::file_size(output), 1078u + 8u);
}

TEST_F(BitmapFiles, OverwritingTheSourceGivesTheNewFileOnly)
{
    const std::string source = Put("s.bmp", TrueColourBmp(MakePicture(7, 5, {1, 200, 1})));
    w->sourcePath = source;
    ASSERT_TRUE(LoadTrueColourSource(*w, source));
    ReduceToPalette(*w, {TrueColourTo256}, reducer);
    ASSERT_TRUE(WriteBitmap8(*w, source, OutputPlace::OverTheSource));
    const Bytes out = ReadFile(source);
    // Seven pixels pad to 8 bytes, times five rows: 1118 bytes. Byte 28 is the low byte of
    // biBitCount, and the single directory entry shows that no temporary file stayed beside the
    // result.
    EXPECT_EQ(out.size(), 1078u + 8u * 5u);
    EXPECT_EQ(out[28], 8);
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator{}), 1);
}

// A file-size limit makes the write fail part way, as a full disk would, and
// works for every user, root included.
class FileSizeLimit {
public:
    // Going over the limit raises SIGXFSZ, which by default ends the process; ignored, it leaves
    // the write to fail with an error. The signal is therefore ignored before the limit is set.
    // Only the soft limit is lowered, so that it can be raised again without special rights.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit goes first and the handler second, the reverse of the constructor, so that the
    // signal is never live under the low limit.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(BitmapFiles, FailedWriteLeavesTheSourceAndNoTemporary)
{
    const Bytes original = TrueColourBmp(MakePicture(40, 40, {1, 1, 1}));
    const std::string source = Put("s.bmp", original);
    ASSERT_TRUE(LoadTrueColourSource(*w, source));
    ReduceToPalette(*w, {TrueColourTo256}, reducer);
    FileResult result;
    {
        // The result would have 1078 + 40 * 40 = 2678 bytes, so at 1500 the headers and the table
        // fit and the write breaks off among the pixels. The limit holds for the whole process,
        // hence the narrow block: the test's own output must not run into it.
        FileSizeLimit limit(1500);
        result = WriteBitmap8(*w, source, OutputPlace::OverTheSource);
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ConversionError::WriteFailed);
    // The source was the target of the write, so its old bytes must still be there in full after
    // the failure.
    EXPECT_EQ(ReadFile(source), original);
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator{}), 1);
}

TEST_F(BitmapFiles, OutputPathTakenByADirectoryFailsAndLeavesNoTemporary)
{
    // A file can neither be opened for writing at a directory's name nor be renamed over it, so
    // the output cannot be put in place however well the rows were made.
    fs::create_directory(directory / "taken.bmp");
    ASSERT_TRUE(LoadTrueColourSource(*w, Put("s.bmp", TrueColourBmp(MakePicture(2, 2, {1, 1, 1})))));
    ReduceToPalette(*w, {TrueColourTo256}, reducer);
    const auto result = WriteBitmap8(*w, (directory / "taken.bmp").string());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ConversionError::WriteFailed);
    EXPECT_TRUE(fs::is_directory(directory / "taken.bmp"));
    // The two entries are the source and the directory that holds the output's name.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator{}), 2);
}

}  // namespace
}  // namespace pirokel::test
