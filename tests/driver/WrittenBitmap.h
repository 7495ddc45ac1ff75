// Reads back what the driver wrote, straight from the file's bytes, so the
// tests see the output as any other reader of BMP files would.
#pragma once

#include "tests/support/BmpBuilder.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <stdexcept>
#include <vector>

namespace pirokel::test {

struct WrittenBitmap {
    int bitCount = 0;
    int width = 0;
    int height = 0;
    std::uint32_t pixelOffset = 0;
    std::vector<Colour> palette;
    Bytes bytes;

    // The palette index of pixel x in row `row` as stored (bottom row first).
    int IndexAt(int x, int row) const
    {
        const std::size_t stride = static_cast<std::size_t>(bitCount == 8 ? (width + 3) & ~3 : ((width + 1) / 2 + 3) & ~3);
        const std::uint8_t byte = bytes.at(pixelOffset + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(bitCount == 8 ? x : x / 2));
        if (bitCount == 8)
            return byte;
        return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
    }
    Colour ColourAt(int x, int row) const { return palette.at(static_cast<std::size_t>(IndexAt(x, row))); }
};

// The number of 2 or 4 bytes at offset; a file too short for it, as a
// damaged one may be, throws instead of being read past its end.
inline std::uint32_t LittleEndianAt(const Bytes& bytes, std::size_t offset, int width)
{
    if ((width != 2 && width != 4) || offset + static_cast<std::size_t>(width) > bytes.size())
        throw std::out_of_range("no little-endian number of " + std::to_string(width) + " bytes at " + std::to_string(offset));
    return width == 2 ? ReadU16(bytes, offset) : ReadU32(bytes, offset);
}

// The bit count of any file long enough to hold one; 0 otherwise.
inline int BitCountOf(const std::filesystem::path& path)
{
    const Bytes bytes = ReadFile(path);
    return bytes.size() >= 30 ? static_cast<int>(LittleEndianAt(bytes, 28, 2)) : 0;
}

constexpr int directoryMark = -1;

// Every entry of the directory with the bit count of its file (directoryMark
// for a directory), so a test sees what was written and what was not.
inline std::map<std::string, int> FilesIn(const std::filesystem::path& directory)
{
    std::map<std::string, int> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        files[entry.path().filename().string()] = entry.is_directory() ? directoryMark : BitCountOf(entry.path());
    return files;
}

inline WrittenBitmap ReadWrittenBitmap(const std::filesystem::path& path)
{
    WrittenBitmap bitmap;
    bitmap.bytes = ReadFile(path);
    if (bitmap.bytes.size() < 54)
        throw std::runtime_error("not a bitmap: " + path.string());
    bitmap.pixelOffset = LittleEndianAt(bitmap.bytes, 10, 4);
    bitmap.width = static_cast<int>(LittleEndianAt(bitmap.bytes, 18, 4));
    bitmap.height = static_cast<int>(LittleEndianAt(bitmap.bytes, 22, 4));
    bitmap.bitCount = static_cast<int>(LittleEndianAt(bitmap.bytes, 28, 2));
    const std::size_t entries = bitmap.bitCount == 8 ? 256 : 16;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = 54 + 4 * i;
        bitmap.palette.push_back({bitmap.bytes.at(at + 2), bitmap.bytes.at(at + 1), bitmap.bytes.at(at)});
    }
    return bitmap;
}

}  // namespace pirokel::test
