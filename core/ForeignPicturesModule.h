// The decoders of the other formats live, on Linux, in a module of their own,
// pirokel-pictures.so, loaded at the first picture that needs them: the
// libraries they link (libpng, libjpeg, giflib, libtiff and what it brings,
// libwebp) would otherwise be loaded by every run, a cost each process of a
// script's loop over BMP files would pay. These are the calls the module
// answers, by the names below.
#pragma once

#include "ForeignPictures.h"

namespace pirokel {

struct ForeignDescribeCall {
    std::span<const std::uint8_t> source;
    SourceFormat format = SourceFormat::Png;
    std::expected<ForeignPicture, ConversionError> result = std::unexpected(ConversionError::UnrecognisedFormat);
};

struct ForeignDecodeCall {
    std::span<const std::uint8_t> source;
    SourceFormat format = SourceFormat::Png;
    ConversionWorkspace* workspace = nullptr;
    std::expected<void, ConversionError> result = std::unexpected(ConversionError::UnrecognisedFormat);
};

using ForeignDescribeEntry = void(ForeignDescribeCall&);
using ForeignDecodeEntry = void(ForeignDecodeCall&);
inline constexpr const char* foreignDescribeName = "pirokel_describe_foreign";
inline constexpr const char* foreignDecodeName = "pirokel_decode_foreign";

}  // namespace pirokel
