// The whole per-file path under a fuzzer: the input is written as a source
// file and dropped on the driver, which reads its headers, loads it, runs the
// passes and writes the output beside it. How it is dropped, the input itself
// chooses (Steering.h).
//
// After the drop the directory is checked: a converted file left exactly one
// complete output (and, unless it was overwritten, its source as it was); any
// other outcome left the source as it was and nothing else. The drop is also
// held against the description of the same bytes in memory, which reads no
// file: only a source it accepts converts, one it refuses fails with the line
// of its reason or, for a bit count the driver does not take, is passed over.
// What the first bytes say comes first: a picture of another format converts
// beside the source or fails, and bytes that are no picture fail with their
// line. A breach aborts, so that the fuzzer keeps the input.
#include "Steering.h"

#include "core/ConversionError.h"
#include "core/ConversionWorkspace.h"
#include "core/LittleEndian.h"
#include "core/SourceFormat.h"
#include "core/SourceLayout.h"
#include "driver/ConversionDriver.h"
#include "driver/DriverShell.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <span>
#include <vector>

namespace pirokel {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct NullShell final : DriverShell {
    bool appendCount = true;
    std::string transcolor = "0";
    std::vector<std::string> selectedLines;

    bool ColourCountAppended() override { return appendCount; }
    void AddLogLine(const std::string& text, LogSelection selection) override
    {
        if (selection == LogSelection::ToTheNewLine)
            selectedLines.push_back(text);
    }
    void ProcessPendingEvents() override {}
    std::string ReadSetting(const std::string&, const std::string&) override { return transcolor; }
};

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "ConvertFuzzer: %s\n", what);
        std::abort();
    }
}

Bytes ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Require(static_cast<bool>(out), "cannot write the source");
}

// A written file is complete and describes itself: the canonical headers, the
// colour table of its bit count, and every pixel row.
void RequireCompleteOutput(const std::filesystem::path& path, int bitCount)
{
    const Bytes bytes = ReadAll(path);
    Require(bytes.size() >= 54, "output shorter than its headers");
    const std::uint32_t offset = bitCount == 8 ? 1078 : 118;
    const auto width = static_cast<std::int32_t>(ReadU32(bytes, 18));
    const auto height = static_cast<std::int32_t>(ReadU32(bytes, 22));
    Require(bytes[0] == 'B' && bytes[1] == 'M', "output without its signature");
    Require(ReadU32(bytes, 2) == bytes.size(), "output size field is not its length");
    Require(ReadU32(bytes, 10) == offset && ReadU32(bytes, 14) == 40, "output headers not canonical");
    Require(ReadU16(bytes, 28) == bitCount, "output of the wrong bit count");
    Require(width >= 1 && height >= 1, "output dimensions below 1");
    const std::int64_t stride = bitCount == 8 ? (width + 3) & ~3LL : ((width + 1LL) / 2 + 3) & ~3LL;
    Require(ReadU32(bytes, 34) == static_cast<std::uint64_t>(stride * height), "output image size field wrong");
    Require(bytes.size() == offset + static_cast<std::uint64_t>(stride * height), "output length wrong");
}

struct Setting {
    bool appendCount;
    const char* transcolor;
};

class Harness {
public:
    Harness()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pirokel-fuzz-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr, "cannot make a directory");
        m_directory = pattern;
        m_source = m_directory / "in.bmp";
    }
    ~Harness()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }

    void Drop(const Bytes& source, const Setting& setting)
    {
        WriteAll(m_source, source);
        // Each input starts from the palettes of a fresh program, so that a
        // finding replays alone.
        m_workspace->palette256 = {};
        m_workspace->palette16 = {};
        m_shell.appendCount = setting.appendCount;
        m_shell.transcolor = setting.transcolor;
        m_shell.selectedLines.clear();

        const auto description = DescribeSource(source);
        const SourceFormat format = SniffSourceFormat(std::span(source).first(std::min(source.size(), formatHeadSize)));
        const bool foreign = format != SourceFormat::Bitmap && format != SourceFormat::Unrecognised;
        const FileOutcome outcome = ConversionDriver(*m_workspace, m_shell).ConvertDroppedFile(m_source.string());
        if (format == SourceFormat::Unrecognised)
            Require(outcome == FileOutcome::Failed && m_shell.selectedLines ==
                        std::vector{ErrorLogLine(ConversionError::UnrecognisedFormat, m_source.filename().string())},
                    "no picture, but not refused with its one line");
        else if (foreign)
            Require(outcome != FileOutcome::PassedOver, "a picture of another format passed over");
        else if (outcome == FileOutcome::Converted)
            Require(description.has_value(), "converted though its description refuses it");
        if (outcome == FileOutcome::PassedOver)
            Require(!description && description.error() == ConversionError::UnsupportedHeader,
                    "passed over though its description takes its bit count");
        if (outcome == FileOutcome::Failed && !description)
            Require(!m_shell.selectedLines.empty() &&
                        m_shell.selectedLines.front() == ErrorLogLine(description.error(), m_source.filename().string()),
                    "failed with another line than its description's reason");

        std::vector<std::filesystem::path> others;
        for (const auto& entry : std::filesystem::directory_iterator(m_directory))
            if (entry.path() != m_source)
                others.push_back(entry.path());
        Require(std::filesystem::is_regular_file(m_source), "the source is gone");
        if (outcome == FileOutcome::Converted) {
            // The writer leaves the output's bit count in the header.
            const int outputBits = m_workspace->infoHeader.biBitCount;
            Require(outputBits == 8 || outputBits == 4, "converted without writing");
            if (setting.appendCount || foreign) {
                Require(others.size() == 1, "not exactly one output beside the source");
                Require(ReadAll(m_source) == source, "the source changed");
                RequireCompleteOutput(others.front(), outputBits);
            } else {
                Require(others.empty(), "a file beside the overwritten source");
                RequireCompleteOutput(m_source, outputBits);
            }
        } else {
            Require(others.empty(), "a file written for a file not converted");
            Require(ReadAll(m_source) == source, "the source changed though not converted");
        }
        for (const auto& other : others)
            std::filesystem::remove(other);
    }

private:
    std::filesystem::path m_directory;
    std::filesystem::path m_source;
    std::unique_ptr<ConversionWorkspace> m_workspace = std::make_unique<ConversionWorkspace>();
    NullShell m_shell;
};

}  // namespace
}  // namespace pirokel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pirokel;
    static Harness harness;
    const SteeredDrop drop = Steer({data, size});
    harness.Drop(drop.source, {drop.appendCount, drop.sixteenColours ? "1" : "0"});
    return 0;
}
