// The pictures the benchmarks convert, written once as BMP files on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pirokel::bench {

inline constexpr int pictureWidth = 4000;
inline constexpr int pictureHeight = 3000;

// A photo-like 24-bit picture: smooth shading with fine noise, many thousands of colours.
std::filesystem::path PhotoFile();
// A 24-bit picture of 200 colours in irregular patches (the exact pass fits).
std::filesystem::path TwoHundredColoursFile();
// An 8-bit picture with a 256-entry table.
std::filesystem::path IndexedFile();

}  // namespace pirokel::bench
