// The cost of one settings lookup, and of one write, against the size of the
// settings file: a file of blank lines, one of key lines with the options at
// its end, and one whose key lines all lie in the section asked for, so that
// every line is parsed. Each file is written once per size; the lookups read
// it from the page cache. The fitted complexity shows the growth.
#include "shell/settings/IniFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace pirokel::bench {
namespace {

namespace fs = std::filesystem;

enum class Content { BlankLines, KeyLines, KeyLinesInTheSection };

std::string TextOf(Content content, std::size_t size)
{
    std::string text;
    text.reserve(size + 64);
    if (content == Content::BlankLines) {
        text.assign(size, '\n');
        return text;
    }
    if (content == Content::KeyLinesInTheSection)
        text += "[Option]\n";
    while (text.size() < size)
        text += "k=v\n";
    if (content == Content::KeyLines)
        text += "[Option]\n";
    text += "Transcolor=1\n";
    return text;
}

fs::path SettingsFile(Content content, std::size_t size)
{
    const fs::path directory = fs::temp_directory_path() / "pirokel-bench";
    fs::create_directories(directory);
    const fs::path file = directory / ("settings-" + std::to_string(static_cast<int>(content)) + "-" + std::to_string(size) + ".ini");
    std::ofstream(file, std::ios::binary) << TextOf(content, size);
    return file;
}

void Lookup(benchmark::State& state, Content content)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const fs::path file = SettingsFile(content, size);
    const std::string expected = content == Content::BlankLines ? "" : "1";
    for (auto _ : state) {
        const std::string value = ReadProfileString(file, "Option", "Transcolor", "", 511);
        if (value != expected)
            state.SkipWithError("wrong value read");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    state.SetComplexityN(state.range(0));
    fs::remove(file);
}

// Each write changes the value, so that each one replaces the file.
void Write(benchmark::State& state, Content content)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const fs::path file = SettingsFile(content, size);
    bool one = false;
    for (auto _ : state) {
        one = !one;
        if (!WriteProfileString(file, "Option", "Transcolor", one ? "0" : "1"))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
    state.SetComplexityN(state.range(0));
    fs::remove(file);
}

#define PIROKEL_SETTINGS_BENCHMARK(function, content)                                          \
    BENCHMARK_CAPTURE(function, content, Content::content)                                     \
        ->RangeMultiplier(4)->Range(std::int64_t{1} << 20, std::int64_t{64} << 20)             \
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);

PIROKEL_SETTINGS_BENCHMARK(Lookup, BlankLines)
PIROKEL_SETTINGS_BENCHMARK(Lookup, KeyLines)
PIROKEL_SETTINGS_BENCHMARK(Lookup, KeyLinesInTheSection)
PIROKEL_SETTINGS_BENCHMARK(Write, BlankLines)
PIROKEL_SETTINGS_BENCHMARK(Write, KeyLinesInTheSection)

}  // namespace
}  // namespace pirokel::bench

BENCHMARK_MAIN();
