// Megapixels per second of the three conversion paths, file to file and for
// the passes alone, beside the I/O floor: reading the source file into memory
// and writing a file of the output's size.
#include "BenchmarkPictures.h"

#include "core/BitmapFiles.h"
#include "reduce/Reducer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace pirokel::bench {
namespace {

namespace fs = std::filesystem;
using enum ReductionForm;

// Each value selects a picture, an output size and a reduction form through the three functions
// below. A new value needs its place in each of them and a line in PIROKEL_PATHS.
enum class Path { PhotoTo256, PhotoTo16, TwoHundredTo256, IndexedTo16Path };

fs::path SourceOf(Path path)
{
    switch (path) {
    case Path::PhotoTo256:
    case Path::PhotoTo16: return PhotoFile();
    case Path::TwoHundredTo256: return TwoHundredColoursFile();
    case Path::IndexedTo16Path: return IndexedFile();
    }
    return {};
}

// Rows plus headers and colour table: 54 + 256 × 4 = 1078 bytes before 8-bit pixels, 54 + 16 × 4 =
// 118 before 4-bit ones. That makes 12,001,078 and 6,000,118 bytes.
std::size_t OutputSize(Path path)
{
    const auto pixels = path == Path::PhotoTo256 || path == Path::TwoHundredTo256
                            ? IndexedStride(pictureWidth) * pictureHeight + 1078
                            : PackedStride(pictureWidth) * pictureHeight + 118;
    return static_cast<std::size_t>(pixels);
}

ReductionForm FormOf(Path path)
{
    switch (path) {
    case Path::PhotoTo256:
    case Path::TwoHundredTo256: return TrueColourTo256;
    case Path::PhotoTo16: return TrueColourTo16;
    case Path::IndexedTo16Path: return IndexedTo16;
    }
    return TrueColourTo256;
}

// Must run after the timing loop, when the iteration count is final. The library divides the
// counter by the elapsed time: 10 iterations of 12 megapixels in 2 seconds show as 60.
void SetRate(benchmark::State& state)
{
    state.counters["MPixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * pictureWidth * pictureHeight / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void FileToFile(benchmark::State& state, Path path)
{
    // Fetching the source before the loop keeps the making of a missing picture out of the timing,
    // and also creates the folder that the output goes into.
    const std::string source = SourceOf(path).string();
    const std::string output = (fs::temp_directory_path() / "pirokel-bench" / "out.bmp").string();
    auto w = std::make_unique<ConversionWorkspace>();
    Reducer reducer;
    const bool indexed = path == Path::IndexedTo16Path;
    const bool sixteen = path == Path::PhotoTo16 || indexed;
    for (auto _ : state) {
        // The load has to be repeated in each iteration, because the writer changes the bit count
        // and image size in the workspace's header to those of the output.
        auto loaded = indexed ? LoadIndexedSource(*w, source) : LoadTrueColourSource(*w, source);
        if (!loaded)
            state.SkipWithError("load failed");
        ReduceToPalette(*w, FormOf(path), reducer);
        auto written = sixteen ? WriteBitmap4(*w, output) : WriteBitmap8(*w, output);
        if (!written)
            state.SkipWithError("write failed");
    }
    SetRate(state);
}

// The source is loaded once, ahead of the timing, and the same workspace is reduced again in each
// iteration. Set against FileToFile for the same path, the result shows how much of the time goes
// to loading and writing.
void PassesAlone(benchmark::State& state, Path path)
{
    auto w = std::make_unique<ConversionWorkspace>();
    Reducer reducer;
    const std::string source = SourceOf(path).string();
    if (!(path == Path::IndexedTo16Path ? LoadIndexedSource(*w, source) : LoadTrueColourSource(*w, source)))
        state.SkipWithError("load failed");
    for (auto _ : state)
        ReduceToPalette(*w, FormOf(path), reducer);
    SetRate(state);
}

// The floor under any conversion: the source read whole into memory and a
// file of the output's size written. The buffers live across iterations as
// the workspace's do, so both sides pay the same for memory.
void IoFloor(benchmark::State& state, Path path)
{
    const fs::path source = SourceOf(path);
    const fs::path output = fs::temp_directory_path() / "pirokel-bench" / "floor.bmp";
    const std::size_t sourceSize = fs::file_size(source);
    const std::size_t outputSize = OutputSize(path);
    // The array is zeroed here, so filling it costs the timed loop nothing.
    auto outputBytes = std::make_unique<std::uint8_t[]>(outputSize);
    PixelBuffer bytes;
    for (auto _ : state) {
        bytes.AssignForOverwrite(sourceSize);
        std::FILE* in = std::fopen(source.c_str(), "rb");
        if (std::fread(bytes.data(), 1, sourceSize, in) != sourceSize)
            state.SkipWithError("read failed");
        std::fclose(in);
        // Nothing else uses the bytes read, so this marks them as needed to the optimiser.
        benchmark::DoNotOptimize(bytes.data());
        std::FILE* out = std::fopen(output.c_str(), "wb");
        if (std::fwrite(outputBytes.get(), 1, outputSize, out) != outputSize)
            state.SkipWithError("write failed");
        std::fclose(out);
    }
    SetRate(state);
}

// Applies the macro it is given to each path, so the list of paths stands in one place. The first
// argument becomes part of the benchmark's name, the second is passed to the function.
#define PIROKEL_PATHS(registerPath)                         \
    registerPath(PhotoTo256, Path::PhotoTo256)              \
    registerPath(PhotoTo16, Path::PhotoTo16)                \
    registerPath(TwoHundredColoursTo256, Path::TwoHundredTo256) \
    registerPath(IndexedTo16, Path::IndexedTo16Path)

// Registers the floor, the full conversion and the passes next to each other, so that their
// results for one path can be compared line by line. Real time is used because waiting for the
// disk does not count as processor time.
#define PIROKEL_REGISTER(name, path)                                                           \
    BENCHMARK_CAPTURE(IoFloor, name, path)->Unit(benchmark::kMillisecond)->UseRealTime();     \
    BENCHMARK_CAPTURE(FileToFile, name, path)->Unit(benchmark::kMillisecond)->UseRealTime();  \
    BENCHMARK_CAPTURE(PassesAlone, name, path)->Unit(benchmark::kMillisecond)->UseRealTime();

PIROKEL_PATHS(PIROKEL_REGISTER)

}  // namespace
}  // namespace pirokel::bench

// Defines main, so it has to stand outside the namespaces.
BENCHMARK_MAIN();
