// What can go wrong with one file, and how each outcome reads in the log.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace pirokel {

enum class ConversionError {
    CannotOpen,              // missing, a directory, or no read permission
    ShorterThanHeaders,      // fewer bytes than the headers the file must have
    ReadFailed,              // the system reported an error while reading
    UnsupportedHeader,       // an info header form the loads do not take
    UnsupportedOffset,       // the pixel data do not start where the loads take them
    UnsupportedCompression,  // compressed pixel data
    UnusableChannelMasks,    // 16- or 32-bit masks that are not one run of bits, overlap, or lie beyond the pixel
    BadDimensions,           // width or height below 1
    TooLarge,                // row or image size beyond what the format can hold
    TruncatedPixels,         // the file ends before its last pixel row
    CorruptPixelData,        // run-length data overrunning the picture, indices beyond the colour table
    WriteFailed,             // the output could not be written or put in place
    OutOfMemory,             // the buffers or the passes of this file found too little memory
    OutputAlreadyThere,      // a file at the output name that is no earlier output of this conversion
    UnrecognisedFormat,      // neither a BMP's info header nor the signature of a format the program reads
};

// What a step of reading, decoding or writing one file comes to.
using FileResult = std::expected<void, ConversionError>;

// Short English reason, for diagnostics and tests.
std::string_view ErrorReason(ConversionError error);

// The file's log line: its name followed by the reason in the user's terms.
// For OutputAlreadyThere the name is the output's.
std::string ErrorLogLine(ConversionError error, std::string_view fileName);

}  // namespace pirokel
