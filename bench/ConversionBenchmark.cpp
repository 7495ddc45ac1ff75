// The conversion paths file to file, and each of its steps alone: the load,
// the passes, the write that replaces the previous output; beside the I/O
// floor: reading the source file into memory and writing a file of the
// output's size. The big pictures report megapixels per second; the small
// photo is the per-file cost of a run of many files.
#include "BenchmarkPictures.h"

#include "core/BitmapFiles.h"
#include "core/MappedSource.h"
#include "reduce/Reducer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace pirokel::bench {
namespace {

namespace fs = std::filesystem;
using enum ReductionForm;

struct Path {
    fs::path (*source)();
    ReductionForm form;
    int side;  // 0: pictureWidth × pictureHeight
};

constexpr Path photoTo256{PhotoFile, TrueColourTo256, 0};
constexpr Path photoTo16{PhotoFile, TrueColourTo16, 0};
constexpr Path twoHundredTo256{TwoHundredColoursFile, TrueColourTo256, 0};
constexpr Path indexedTo16{IndexedFile, IndexedTo16, 0};
constexpr Path smallPhotoTo256{SmallPhotoFile, TrueColourTo256, smallPictureSide};

std::int64_t Width(const Path& path) { return path.side != 0 ? path.side : pictureWidth; }
std::int64_t Height(const Path& path) { return path.side != 0 ? path.side : pictureHeight; }

std::size_t OutputSize(const Path& path)
{
    const std::int64_t bytes = path.form == TrueColourTo256 ? IndexedStride(Width(path)) * Height(path) + 1078
                                                            : PackedStride(Width(path)) * Height(path) + 118;
    return static_cast<std::size_t>(bytes);
}

std::string OutputOf(const char* name) { return (BenchmarkFolder() / name).string(); }

void SetRate(benchmark::State& state, const Path& path)
{
    state.counters["MPixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) *
                                                        static_cast<double>(Width(path) * Height(path)) / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void Load(benchmark::State& state, ConversionWorkspace& w, const Path& path, const std::string& source)
{
    if (!(path.form == IndexedTo16 ? LoadIndexedSource(w, source) : LoadTrueColourSource(w, source)))
        state.SkipWithError("load failed");
}

void Write(benchmark::State& state, ConversionWorkspace& w, const Path& path, const std::string& output)
{
    if (!(path.form == TrueColourTo256 ? WriteBitmap8(w, output) : WriteBitmap4(w, output)))
        state.SkipWithError("write failed");
}

void FileToFile(benchmark::State& state, Path path)
{
    const std::string source = path.source().string();
    const std::string output = OutputOf("out.bmp");
    auto w = std::make_unique<ConversionWorkspace>();
    Reducer reducer;
    for (auto _ : state) {
        Load(state, *w, path, source);
        ReduceToPalette(*w, {path.form}, reducer);
        Write(state, *w, path, output);
    }
    SetRate(state, path);
}

void LoadAlone(benchmark::State& state, Path path)
{
    const std::string source = path.source().string();
    auto w = std::make_unique<ConversionWorkspace>();
    for (auto _ : state)
        Load(state, *w, path, source);
    SetRate(state, path);
}

void PassesAlone(benchmark::State& state, Path path)
{
    auto w = std::make_unique<ConversionWorkspace>();
    Reducer reducer;
    Load(state, *w, path, path.source().string());
    for (auto _ : state)
        ReduceToPalette(*w, {path.form}, reducer);
    SetRate(state, path);
}

// Each write replaces the output of the one before, as a second run does.
void WriteAlone(benchmark::State& state, Path path)
{
    auto w = std::make_unique<ConversionWorkspace>();
    Reducer reducer;
    Load(state, *w, path, path.source().string());
    ReduceToPalette(*w, {path.form}, reducer);
    const std::string output = OutputOf("written.bmp");
    const BITMAPINFOHEADER loaded = w->infoHeader;
    for (auto _ : state) {
        w->infoHeader = loaded;
        Write(state, *w, path, output);
    }
    SetRate(state, path);
}

// The floor under any conversion: the source read whole into memory and a
// file of the output's size written. The buffers live across iterations as
// the workspace's do, so both sides pay the same for memory.
void IoFloor(benchmark::State& state, Path path)
{
    const fs::path source = path.source();
    const fs::path output = OutputOf("floor.bmp");
    const std::size_t sourceSize = fs::file_size(source);
    const std::size_t outputSize = OutputSize(path);
    auto outputBytes = std::make_unique<std::uint8_t[]>(outputSize);
    PixelBuffer bytes;
    for (auto _ : state) {
        bytes.AssignForOverwrite(sourceSize);
        std::FILE* in = std::fopen(source.c_str(), "rb");
        if (std::fread(bytes.WritableData(), 1, sourceSize, in) != sourceSize)
            state.SkipWithError("read failed");
        std::fclose(in);
        benchmark::DoNotOptimize(bytes.data());
        std::FILE* out = std::fopen(output.c_str(), "wb");
        if (std::fwrite(outputBytes.get(), 1, outputSize, out) != outputSize)
            state.SkipWithError("write failed");
        std::fclose(out);
    }
    SetRate(state, path);
}

// The passes over photos of side × side pixels with at most the given number
// of parts a pass: where the parts a thread each begin to pay for themselves.
void PassesByParts(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const fs::path source = BenchmarkFolder() / ("photo-" + std::to_string(side) + ".bmp");
    if (!fs::exists(source))
        WritePhoto(source, side, side, 1);
    auto w = std::make_unique<ConversionWorkspace>();
    Reducer reducer(static_cast<int>(state.range(1)));
    if (!LoadTrueColourSource(*w, source.string()))
        state.SkipWithError("load failed");
    for (auto _ : state)
        ReduceToPalette(*w, {TrueColourTo256}, reducer);
    state.counters["MPixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * side * side / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(PassesByParts)
    ->ArgsProduct({{256, 362, 512, 724, 1024, 1448, 2048}, {1, 2, 4, 15}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

#define PIROKEL_PATHS(registerPath)                   \
    registerPath(PhotoTo256, photoTo256)              \
    registerPath(PhotoTo16, photoTo16)                \
    registerPath(TwoHundredColoursTo256, twoHundredTo256) \
    registerPath(IndexedTo16, indexedTo16)            \
    registerPath(SmallPhotoTo256, smallPhotoTo256)

#define PIROKEL_REGISTER(name, path)                                                                \
    BENCHMARK_CAPTURE(IoFloor, name, path)->Unit(benchmark::kMillisecond)->UseRealTime();          \
    BENCHMARK_CAPTURE(FileToFile, name, path)->Unit(benchmark::kMillisecond)->UseRealTime();       \
    BENCHMARK_CAPTURE(LoadAlone, name, path)->Unit(benchmark::kMillisecond)->UseRealTime();        \
    BENCHMARK_CAPTURE(PassesAlone, name, path)->Unit(benchmark::kMillisecond)->UseRealTime();      \
    BENCHMARK_CAPTURE(WriteAlone, name, path)->Unit(benchmark::kMillisecond)->UseRealTime();

PIROKEL_PATHS(PIROKEL_REGISTER)

}  // namespace
}  // namespace pirokel::bench

int main(int argc, char** argv)
{
    // The program maps its sources where it can; so do the measurements of it.
    pirokel::InstallMappedSourceGuard();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
