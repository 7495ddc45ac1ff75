#include "SourceFormat.h"

#include "BitmapRecords.h"
#include "SourceLayout.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pirokel {
namespace {

bool StartsWith(std::span<const std::uint8_t> head, std::size_t at, std::string_view signature)
{
    return head.size() >= at + signature.size() &&
           std::equal(signature.begin(), signature.end(), head.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

// The info header sizes of the BMP forms, and the bit counts they define:
// a header that holds one of each is a BMP's, whether or not the loads take it.
bool SoundInfoHeader(const BITMAPINFOHEADER& info)
{
    constexpr std::array<std::uint32_t, 8> sizes{12, 16, 40, 52, 56, 64, 108, 124};
    constexpr std::array<std::uint16_t, 9> bitCounts{0, 1, 2, 4, 8, 16, 24, 32, 64};  // 0: JPEG or PNG inside
    return std::ranges::find(sizes, info.biSize) != sizes.end() && std::ranges::find(bitCounts, info.biBitCount) != bitCounts.end();
}

}  // namespace

SourceFormat SniffSourceFormat(std::span<const std::uint8_t> head)
{
    using namespace std::string_view_literals;
    if (StartsWith(head, 0, "\x89PNG\r\n\x1a\n"sv))
        return SourceFormat::Png;
    if (StartsWith(head, 0, "\xff\xd8\xff"sv))
        return SourceFormat::Jpeg;
    if (StartsWith(head, 0, "GIF87a"sv) || StartsWith(head, 0, "GIF89a"sv))
        return SourceFormat::Gif;
    if (StartsWith(head, 0, "II*\0"sv) || StartsWith(head, 0, "MM\0*"sv))
        return SourceFormat::Tiff;
    if (StartsWith(head, 0, "RIFF"sv) && StartsWith(head, 8, "WEBP"sv))
        return SourceFormat::WebP;
    const auto info = ReadInfoHeader(head);
    if (!info)
        return info.error() == ConversionError::ShorterThanHeaders ? SourceFormat::Bitmap : SourceFormat::Unrecognised;
    return SoundInfoHeader(*info) ? SourceFormat::Bitmap : SourceFormat::Unrecognised;
}

}  // namespace pirokel
