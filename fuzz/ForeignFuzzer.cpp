// The decoders of the other formats under a fuzzer, on the bytes in memory
// as the driver hands them over: whatever the bytes, the description and the
// decode agree, a decoded picture fills exactly the rows of its 24-bit BMP,
// and nothing else happens to the workspace of a refused one. A breach
// aborts, so that the fuzzer keeps the input.
#include "core/BitmapRecords.h"
#include "core/ConversionWorkspace.h"
#include "core/ForeignPictures.h"
#include "core/SourceFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "ForeignFuzzer: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pirokel;
    static const auto workspace = std::make_unique<ConversionWorkspace>();
    const std::span<const std::uint8_t> bytes(data, size);
    const SourceFormat format = SniffSourceFormat(bytes.first(std::min(size, formatHeadSize)));
    if (format == SourceFormat::Bitmap || format == SourceFormat::Unrecognised)
        return 0;
    const auto described = DescribeForeignPicture(bytes, format);
    // Pictures the size limits take but whose rows would not fit the
    // fuzzer's memory are described only.
    if (described && std::uint64_t(described->width) * std::uint64_t(described->height) > (std::uint64_t{1} << 21))
        return 0;
    workspace->infoHeader = {};
    const auto decoded = DecodeForeignPicture(bytes, format, *workspace);
    if (!described) {
        Require(!decoded, "decoded though its header is refused");
        Require(workspace->infoHeader.biWidth == 0, "a refused picture changed the header");
        return 0;
    }
    if (!decoded) {
        Require(workspace->infoHeader.biWidth == 0, "a refused picture changed the header");
        return 0;
    }
    const BITMAPINFOHEADER& info = workspace->infoHeader;
    Require(info.biWidth == described->width && info.biHeight == described->height, "decoded size is not the described one");
    Require(info.biBitCount == 24 && info.biSize == 40 && info.biCompression == 0, "not the header of a 24-bit BMP");
    Require(workspace->sourcePixels.size() == std::uint64_t(TrueColourStride(info.biWidth)) * std::uint64_t(info.biHeight),
            "rows not those of the 24-bit BMP");
    // Each row's padding is zero, as in the 24-bit BMP.
    const auto stride = static_cast<std::size_t>(TrueColourStride(info.biWidth));
    const auto used = static_cast<std::size_t>(info.biWidth) * 3;
    for (std::size_t row = 0; row < static_cast<std::size_t>(info.biHeight); ++row)
        for (std::size_t at = used; at < stride; ++at)
            Require(workspace->sourcePixels[row * stride + at] == 0, "padding not zero");
    return 0;
}
