// What a source's headers say about where and how its picture is stored,
// checked against the source's length before anything is allocated from them.
// Every accepted form is described in terms of the canonical one: a 40-byte
// info header, rows bottom-up, pixels uncompressed.
//
// The description works on bytes in memory: the whole source, or its first
// sourceHeadSize bytes and the length of the whole. Reading them from a file
// is the caller's part.
#pragma once

#include "BitmapRecords.h"
#include "ChannelMasks.h"
#include "ConversionError.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

namespace pirokel {

// The info header forms a source may have, by their sizes.
inline constexpr std::uint32_t coreHeaderSize = 12;            // the OS/2 form: 16-bit sizes, 3-byte colours
inline constexpr std::uint32_t shortOs2HeaderSize = 16;         // OS/2 2.x, its leading fields only
inline constexpr std::uint32_t bitFieldsHeaderSize = 52;        // 40 bytes and the three masks
inline constexpr std::uint32_t alphaBitFieldsHeaderSize = 56;   // 40 bytes and the four masks
inline constexpr std::uint32_t os2HeaderSize = 64;              // OS/2 2.x in full
inline constexpr std::uint32_t version4HeaderSize = 108;        // masks, colour space, end points, gamma
inline constexpr std::uint32_t version5HeaderSize = 124;        // and the intent and the profile

// The values of biCompression the loads take.
inline constexpr std::uint32_t compressionNone = 0;
inline constexpr std::uint32_t compressionRunLength8 = 1;
inline constexpr std::uint32_t compressionBitFields = 3;
inline constexpr std::uint32_t compressionAlphaBitFields = 6;

// The most of a source's first bytes that a description reads: the file header
// and the longest info header, whose fields hold the masks of bit fields.
inline constexpr std::size_t sourceHeadSize = fileHeaderSize + version5HeaderSize;

// The info header as the driver dispatches on it: the 40-byte record, or the
// fields a shorter header form holds (the others 0). head holds the source's
// first bytes, as many of its first sourceHeadSize as it has.
std::expected<BITMAPINFOHEADER, ConversionError> ReadInfoHeader(std::span<const std::uint8_t> head);

enum class PixelEncoding {
    Uncompressed,  // 8 or 24 bits, read as they stand
    RunLength8,
    Masked,        // 16 or 32 bits, channels by masks
};

struct SourceLayout {
    // Canonical: positive height, no compression; for 16 and 32 bits the
    // record of the 24-bit picture, without colour counts.
    BITMAPINFOHEADER infoHeader;
    std::uint16_t storedBitCount = 0;  // as the file holds its pixels
    bool topDown = false;              // rows stored top row first
    PixelEncoding encoding = PixelEncoding::Uncompressed;
    ChannelMasks masks;                // of Masked pixels
    std::uint64_t pixelOffset = 0;     // where the stored pixel data start
    std::uint64_t pixelDataBytes = 0;  // stored bytes to read from there
    std::uint64_t storedStride = 0;    // bytes of a stored row, where rows are not run-length data
    std::uint64_t pixelBytes = 0;      // decoded rows: stride × height
    // The colour table of an 8-bit source: entries of entrySize bytes at tableOffset.
    std::uint64_t tableOffset = 0;
    std::uint32_t tableEntries = 0;
    std::uint32_t entrySize = 4;
};

// Accepts 8-, 16-, 24- and 32-bit sources in every well-formed variant: info
// headers of 12 (OS/2), 16 and 64 (OS/2 2.x, not for 16 and 32 bits), 40,
// 52, 56, 108 and 124 bytes; 8-bit run-length data; 16- and 32-bit bit
// fields (with or without an alpha mask, which is ignored); a gap before the
// pixels; a short 8-bit colour table; top-down rows. Everything else is
// refused with the reason. head holds the source's first bytes, as many of
// its first sourceHeadSize as it has; sourceLength is the length of the whole.
std::expected<SourceLayout, ConversionError> DescribeSource(std::span<const std::uint8_t> head, std::uint64_t sourceLength);

// A source held whole in memory.
inline std::expected<SourceLayout, ConversionError> DescribeSource(std::span<const std::uint8_t> source)
{
    return DescribeSource(source, source.size());
}

}  // namespace pirokel
