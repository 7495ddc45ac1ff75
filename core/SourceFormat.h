// What a source is, as its first bytes say: the name only lets a file in, its
// content decides how it is read. The signatures of the other formats are
// tested first; a BMP is recognised by its info header, as the loads read it
// (the "BM" signature is not tested), and anything else is no picture the
// program reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pirokel {

enum class SourceFormat { Bitmap, Png, Jpeg, Gif, Tiff, WebP, Unrecognised };

// The most of a source's first bytes the test reads.
inline constexpr std::size_t formatHeadSize = 14 + 124;

// head holds the source's first bytes, as many of its first formatHeadSize
// as it has. A head too short to hold an info header is taken as a BMP's,
// whose load then says the file is shorter than its headers.
SourceFormat SniffSourceFormat(std::span<const std::uint8_t> head);

}  // namespace pirokel
