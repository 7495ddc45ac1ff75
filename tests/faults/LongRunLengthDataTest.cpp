// Run-length data far longer than the picture can use: a 1 × 1 picture in a
// 4 GB sparse file. Memory is bounded by the picture and never by the file's
// length, and a code past the last row ends the read at once, so the drop
// works in a child whose address space is limited to a fraction of the file.

#include "driver/ConversionDriver.h"
#include "tests/driver/FakeDriverShell.h"
#include "tests/support/IsolatedChild.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace pirokel::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t fileLength = std::uint64_t{4} << 30;
constexpr rlim_t addressSpaceLimit = rlim_t{256} << 20;

// The headers of a 1 × 1 8-bit run-length picture with its 256-entry table
// (all zero), then the given data; the file is extended with zero bytes to
// fileLength without using the disc space.
void WriteSparseFile(const fs::path& path, const Bytes& data)
{
    BITMAPINFOHEADER info;
    info.biSize = 40;
    info.biWidth = 1;
    info.biHeight = 1;
    info.biPlanes = 1;
    info.biBitCount = 8;
    info.biCompression = 1;
    Bytes bytes = FileHeaderBytes(0, 1078);
    const Bytes header = InfoHeaderBytes(info);
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.resize(1078, 0);
    bytes.insert(bytes.end(), data.begin(), data.end());
    WriteFile(path, bytes);
    fs::resize_file(path, fileLength);
}

struct TailRow {
    const char* name;
    Bytes data;  // what precedes the zero bytes
    FileOutcome outcome;
    std::vector<std::string> lines;
    std::vector<std::string> files;
};

TEST(LongRunLengthData, FourGigabyteSparseFileWorksInALimitedAddressSpace)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer, whose shadow memory needs terabytes";
#endif
    const std::string fileLine = "selected tail.bmp(256)->tail16.bmp(16)";
    const TailRow rows[] = {
        // Zero bytes are ends of line: the first ends the only row, the
        // second would leave the picture.
        {"zero bytes only", {}, FileOutcome::Failed, {fileLine, "selected tail.bmpは対応していない形式です。"}, {"tail.bmp"}},
        // The end-of-bitmap mark ends the data; what follows is never read.
        {"pixel, end of line and end of bitmap", {1, 7, 0, 0, 0, 1}, FileOutcome::Converted, {fileLine}, {"tail.bmp", "tail16.bmp"}},
    };
    RowsNotMade notMade;
    for (const TailRow& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const fs::path source = directory / "tail.bmp";
        WriteSparseFile(source, row.data);

        const ChildResult result = RunInChild([&] {
            rlimit limit{addressSpaceLimit, addressSpaceLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                throw CannotMakeFault{"setrlimit(RLIMIT_AS) refused"};
            auto workspace = std::make_unique<ConversionWorkspace>();
            FakeDriverShell shell;
            const FileOutcome outcome = ConversionDriver(*workspace, shell).ConvertDroppedFile(source.string());
            std::vector<std::string> records{std::to_string(static_cast<int>(outcome))};
            for (const std::string& call : shell.calls)
                if (call.starts_with("selected ") || call.starts_with("plain "))
                    records.push_back(call);
            return records;
        });
        if (!result.skipped.empty()) {
            notMade.Add(row.name, result.skipped);
            continue;
        }
        ASSERT_EQ(result.failure, "");
        ASSERT_FALSE(result.records.empty());
        EXPECT_EQ(result.records.front(), std::to_string(static_cast<int>(row.outcome)));
        EXPECT_EQ(std::vector<std::string>(result.records.begin() + 1, result.records.end()), row.lines);

        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(directory.path()))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, row.files);
        EXPECT_EQ(fs::file_size(source), fileLength) << "the source is left as it was";
    }
    notMade.Report();
}

}  // namespace
}  // namespace pirokel::test
