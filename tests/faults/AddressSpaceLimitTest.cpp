// Memory that runs out while one file is converted. Under a real limit of the
// address space, set in a forked child, the file whose buffers do not fit gets
// its line and one line saying that memory ran short, nothing is written for
// it, and the files after it convert as they would without the limit.

#include "driver/ConversionDriver.h"
#include "tests/driver/FakeDriverShell.h"
#include "tests/support/IsolatedChild.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/PictureEncoders.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

namespace pirokel::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kibibyte = 1024;
constexpr std::size_t mebibyte = 1024 * kibibyte;
const std::string memoryLine = "はメモリが足りないため変換できません。";

// A picture of many colours, so that every pass of its form runs.
Bytes ManyColours(int width, int height, std::uint16_t bitCount)
{
    if (bitCount == 8) {
        std::vector<RGBQUAD> table;
        for (int i = 0; i < 256; ++i)
            table.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i * 7), 0});
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(width * height));
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<std::uint8_t>(i * 13 / 7);
        return IndexedBmp(width, height, table, indices);
    }
    Picture picture = MakePicture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.at(x, y) = {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5), static_cast<std::uint8_t>(x * y)};
    return TrueColourBmp(picture);
}

struct Sizes {
    std::size_t source = 0;  // the source's pixel buffer
    std::size_t output = 0;  // the output's
};

Sizes SizesOf(int width, int height, std::uint16_t bitCount, bool sixteenColours)
{
    const std::int64_t source = bitCount == 8 ? IndexedStride(width) : TrueColourStride(width);
    const std::int64_t output = sixteenColours ? PackedStride(width) : IndexedStride(width);
    return {static_cast<std::size_t>(source * height), static_cast<std::size_t>(output * height)};
}

// Makes the address space in use say what is free, in the test process
// before it makes its pictures and so in the child it forks: big blocks
// always come from fresh mappings and go back when freed, so no freed block
// is left for a buffer to come from; and every thread takes its blocks from
// the one arena, since a thread's own arena reserves 64 MiB ahead, from which
// a block refused elsewhere would be served.
void MakeTheLimitBind()
{
    mallopt(M_MMAP_THRESHOLD, 128 * kibibyte);
    mallopt(M_ARENA_MAX, 1);
}

std::size_t AddressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:"))
            return std::stoull(line.substr(7)) * kibibyte;
    throw CannotMakeFault{"no VmSize in /proc/self/status"};
}

void LimitAddressSpace(rlim_t bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        throw CannotMakeFault{"no address-space limit"};
}

// One file through the driver: its outcome and its lines.
struct Drop {
    FileOutcome outcome = FileOutcome::Failed;
    std::vector<std::string> lines;
};

Drop DropFile(ConversionWorkspace& workspace, const fs::path& path, const std::string& transcolor)
{
    FakeDriverShell shell;
    shell.transcolor = {transcolor};
    Drop drop;
    drop.outcome = ConversionDriver(workspace, shell).ConvertDroppedFile(path.string());
    for (const std::string& call : shell.calls)
        if (call.starts_with("selected ") || call.starts_with("plain "))
            drop.lines.push_back(call);
    return drop;
}

std::set<std::string> NamesIn(const fs::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

std::string FileLine(const std::string& stem, std::uint16_t bitCount, const std::string& transcolor)
{
    const bool sixteen = bitCount == 8 || transcolor != "0";
    return "selected " + stem + ".bmp" + (bitCount == 8 ? "(256)->" : "(Full)->") + stem + (sixteen ? "16.bmp(16)" : "256.bmp(256)");
}

std::string OutputName(const std::string& stem, std::uint16_t bitCount, const std::string& transcolor)
{
    return stem + (bitCount == 8 || transcolor != "0" ? "16.bmp" : "256.bmp");
}

class AddressSpaceLimit : public testing::Test {
protected:
    void SetUp() override
    {
        if (underAddressSanitizer)
            GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit an address-space limit";
        MakeTheLimitBind();
    }
};

TEST_F(AddressSpaceLimit, TheFileWhoseBuffersDoNotFitFailsAndTheRunGoesOn)
{
    constexpr int width = 3000, height = 3000;
    struct Row {
        const char* name;
        std::uint16_t bitCount;
        std::string transcolor;
        // Address space the limit leaves for the conversions, beside what is in use.
        std::size_t (*room)(const Sizes&);
    };
    const Row rows[] = {
        {"TrueColourSourceBuffer", 24, "0", [](const Sizes& sizes) { return sizes.source / 2; }},
        {"TrueColourTo256OutputBuffer", 24, "0", [](const Sizes& sizes) { return sizes.source + sizes.output / 2; }},
        {"TrueColourTo16PassesAndOutput", 24, "1", [](const Sizes& sizes) { return sizes.source + sizes.output / 2; }},
        {"IndexedSourceBuffer", 8, "0", [](const Sizes& sizes) { return sizes.source / 2; }},
        {"IndexedOutputBuffer", 8, "0", [](const Sizes& sizes) { return sizes.source + sizes.output / 2; }},
    };
    const Bytes small = TrueColourBmp(MakePicture(4, 4, {10, 20, 30}));
    RowsNotMade notMade;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        WriteFile(directory / "first.bmp", small);
        WriteFile(directory / "big.bmp", ManyColours(width, height, row.bitCount));
        WriteFile(directory / "last.bmp", small);
        const Sizes sizes = SizesOf(width, height, row.bitCount, row.bitCount == 8 || row.transcolor != "0");

        const ChildResult child = RunInChild([&] {
            auto workspace = std::make_unique<ConversionWorkspace>();
            LimitAddressSpace(AddressSpaceInUse() + row.room(sizes));
            std::vector<std::string> records;
            for (const char* name : {"first.bmp", "big.bmp", "last.bmp"}) {
                const Drop drop = DropFile(*workspace, directory / name, row.transcolor);
                records.push_back(std::to_string(static_cast<int>(drop.outcome)));
                records.insert(records.end(), drop.lines.begin(), drop.lines.end());
            }
            return records;
        });
        if (!child.skipped.empty()) {
            notMade.Add(row.name, child.skipped);
            continue;
        }
        ASSERT_EQ(child.failure, "");

        const auto converted = std::to_string(static_cast<int>(FileOutcome::Converted));
        const auto failed = std::to_string(static_cast<int>(FileOutcome::Failed));
        EXPECT_EQ(child.records, (std::vector<std::string>{
                                     converted, FileLine("first", 24, row.transcolor),
                                     failed, FileLine("big", row.bitCount, row.transcolor), "selected big.bmp" + memoryLine,
                                     converted, FileLine("last", 24, row.transcolor)}));
        EXPECT_EQ(NamesIn(directory.path()),
                  (std::set<std::string>{"first.bmp", "big.bmp", "last.bmp", OutputName("first", 24, row.transcolor),
                                         OutputName("last", 24, row.transcolor)}));
    }
    notMade.Report();
}

// The limit is raised in small steps from below the source's size to above
// everything the conversion needs, so that it falls in turn between each pair
// of allocations of the load, the passes (on the worker threads or, where
// none could be started, on the calling thread) and the write. At every step
// the file is either written whole, the same as without a limit, or fails with
// its line and leaves nothing behind.
TEST_F(AddressSpaceLimit, AtEveryLimitTheFileIsWrittenWholeOrFailsLeavingNothing)
{
    constexpr int width = 1500, height = 1000;
    struct Row {
        const char* name;
        std::uint16_t bitCount;
        std::string transcolor;
    };
    const Row rows[] = {
        {"TrueColourTo256", 24, "0"},
        {"TrueColourTo16", 24, "1"},
        {"IndexedTo16", 8, "0"},
    };
    RowsNotMade notMade;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const fs::path source = directory / "photo.bmp";
        const fs::path output = directory / OutputName("photo", row.bitCount, row.transcolor);
        WriteFile(source, ManyColours(width, height, row.bitCount));
        const Sizes sizes = SizesOf(width, height, row.bitCount, row.bitCount == 8 || row.transcolor != "0");
        const std::vector<std::string> failureLines{FileLine("photo", row.bitCount, row.transcolor),
                                                    "selected photo.bmp" + memoryLine};
        // Where the temporary file cannot be opened for lack of memory, the
        // write fails as any write does.
        const std::vector<std::string> writeFailureLines{FileLine("photo", row.bitCount, row.transcolor),
                                                         "selected " + output.filename().string() + "の書き込みに失敗しました。"};

        const ChildResult child = RunInChild([&] {
            Bytes reference;
            {
                // Its own workspace, whose threads end with it.
                auto workspace = std::make_unique<ConversionWorkspace>();
                DropFile(*workspace, source, row.transcolor);
                reference = ReadFile(output);
                fs::remove(output);
            }
            auto workspace = std::make_unique<ConversionWorkspace>();
            const std::size_t inUse = AddressSpaceInUse();
            int written = 0, failedForMemory = 0;
            std::vector<std::string> problems;
            for (std::size_t room = sizes.source - sizes.source / 4; room < sizes.source + sizes.output + 4 * mebibyte;
                 room += 64 * kibibyte) {
                LimitAddressSpace(inUse + room);
                const Drop drop = DropFile(*workspace, source, row.transcolor);
                LimitAddressSpace(RLIM_INFINITY);
                const std::string step = "room " + std::to_string(room / kibibyte) + " KiB: ";
                const std::set<std::string> names = NamesIn(directory.path());
                if (drop.outcome == FileOutcome::Converted) {
                    ++written;
                    if (!(ReadFile(output) == reference))
                        problems.push_back(step + "the output differs from the one written without a limit");
                    fs::remove(output);
                } else {
                    failedForMemory += drop.lines == failureLines;
                    if (drop.lines != failureLines && drop.lines != writeFailureLines) {
                        std::string lines;
                        for (const std::string& line : drop.lines)
                            lines += " [" + line + "]";
                        problems.push_back(step + "lines" + lines);
                    }
                    if (names != std::set<std::string>{"photo.bmp"})
                        problems.push_back(step + "left " + std::to_string(names.size()) + " files");
                }
            }
            const bool sameAfterwards = DropFile(*workspace, source, row.transcolor).outcome == FileOutcome::Converted &&
                                        ReadFile(output) == reference;
            problems.insert(problems.begin(), {std::to_string(written), std::to_string(failedForMemory),
                                               sameAfterwards ? "same afterwards" : "differs afterwards"});
            return problems;
        });
        if (!child.skipped.empty()) {
            notMade.Add(row.name, child.skipped);
            continue;
        }
        ASSERT_EQ(child.failure, "");
        ASSERT_GE(child.records.size(), 3u);
        std::cout << child.records[0] << " limits left room for the file, " << child.records[1] << " did not\n";
        EXPECT_GT(std::stoi(child.records[0]), 0) << "no step left room for the whole conversion";
        EXPECT_GT(std::stoi(child.records[1]), 0) << "no step ran out of memory";
        EXPECT_EQ(child.records[2], "same afterwards");
        EXPECT_EQ(std::vector<std::string>(child.records.begin() + 3, child.records.end()), std::vector<std::string>{});
    }
    notMade.Report();
}

// A PNG of 60000 x 60000 grey pixels in under half a megabyte is refused
// from its header, with its one line, under a limit that leaves room for a
// few megabytes only: no row of it is decoded. A small picture after it
// converts under the same limit.
TEST(DecompressionBomb, APictureTooLargeForItsBmpIsRefusedFromItsHeaderInLittleMemory)
{
    TemporaryDirectory directory;
    const Bytes bomb = PngOfZeroRows(60000, 60000);
    ASSERT_LT(bomb.size(), 512 * kibibyte);
    WriteFile(directory / "bomb.png", bomb);
    WriteFile(directory / "small.bmp", ManyColours(64, 48, 24));

    const ChildResult child = RunInChild([&] {
        auto workspace = std::make_unique<ConversionWorkspace>();
        LimitAddressSpace(AddressSpaceInUse() + 16 * mebibyte);
        std::vector<std::string> records;
        for (const char* name : {"bomb.png", "small.bmp"}) {
            const Drop drop = DropFile(*workspace, directory / name, "0");
            records.push_back(std::to_string(static_cast<int>(drop.outcome)));
            records.insert(records.end(), drop.lines.begin(), drop.lines.end());
        }
        return records;
    });
    if (!child.skipped.empty())
        GTEST_SKIP() << "no address-space limit here: " << child.skipped;
    ASSERT_EQ(child.failure, "");
    EXPECT_EQ(child.records, (std::vector<std::string>{std::to_string(static_cast<int>(FileOutcome::Failed)),
                                                       "selected bomb.pngは対応していない形式です。",
                                                       std::to_string(static_cast<int>(FileOutcome::Converted)),
                                                       FileLine("small", 24, "0")}));
    EXPECT_EQ(NamesIn(directory.path()), (std::set<std::string>{"bomb.png", "small.bmp", "small256.bmp"}));
}

}  // namespace
}  // namespace pirokel::test
