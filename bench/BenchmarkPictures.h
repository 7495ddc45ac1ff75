// The pictures the benchmarks convert, written as BMP files on disk. Each is
// a function of its size and seed only, so every run converts the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pirokel::bench {

inline constexpr int pictureWidth = 4000;
inline constexpr int pictureHeight = 3000;
// The side of the small photo, one of a run of many files.
inline constexpr int smallPictureSide = 128;

// A photo-like 24-bit picture: smooth shading with fine noise, many thousands
// of colours, so that the exact pass overflows and the popularity path runs.
void WritePhoto(const std::filesystem::path& path, int width, int height, unsigned seed);
// A 24-bit picture of 200 colours in irregular patches (the exact pass fits).
void WriteTwoHundredColours(const std::filesystem::path& path, int width, int height);
// An 8-bit picture with a 256-entry table.
void WriteIndexed(const std::filesystem::path& path, int width, int height);

// The folder of the system's temporary directory that the benchmarks write
// their pictures and outputs into, made when it is missing (a fresh TMPDIR).
std::filesystem::path BenchmarkFolder();

// The benchmark pictures of pictureWidth × pictureHeight, written once into
// that folder.
std::filesystem::path PhotoFile();
std::filesystem::path TwoHundredColoursFile();
std::filesystem::path IndexedFile();
// The photo at smallPictureSide × smallPictureSide.
std::filesystem::path SmallPhotoFile();

}  // namespace pirokel::bench
