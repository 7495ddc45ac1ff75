/*
 * Puts a conversion error into words for two readers: a short English reason, and a Japanese log
 * sentence that begins with the file's name. Both are plain switches over the same codes and share
 * no state, but the first gives each code its own wording while the second folds several into one
 * sentence.
 */
#include "ConversionError.h"

namespace pirokel {

// The views returned point at string literals, so a caller may keep them for as long as it likes.
std::string_view ErrorReason(ConversionError error)
{
    switch (error) {
    case ConversionError::CannotOpen: return "cannot be opened for reading";
    case ConversionError::ShorterThanHeaders: return "shorter than its headers";
    case ConversionError::ReadFailed: return "read error";
    case ConversionError::UnsupportedHeader: return "unsupported info header";
    case ConversionError::UnsupportedOffset: return "pixel data not where expected";
    case ConversionError::UnsupportedCompression: return "compressed pixel data";
    case ConversionError::UnusableChannelMasks: return "unusable channel masks";
    case ConversionError::BadDimensions: return "width or height below 1";
    case ConversionError::TooLarge: return "image size too large";
    case ConversionError::TruncatedPixels: return "file shorter than its pixel rows";
    case ConversionError::CorruptPixelData: return "damaged pixel data";
    case ConversionError::WriteFailed: return "output could not be written";
    case ConversionError::OutOfMemory: return "not enough memory";
    case ConversionError::OutputAlreadyThere: return "another file at the output name";
    case ConversionError::UnrecognisedFormat: return "not a picture in a format the program reads";
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler can
    // warn when a new code has no reason.
    return "unknown";
}

std::string ErrorLogLine(ConversionError error, std::string_view fileName)
{
    std::string line(fileName);
    switch (error) {
    case ConversionError::CannotOpen:
    case ConversionError::ShorterThanHeaders:
    case ConversionError::ReadFailed:
        line += "は読み込めません。";
        break;
    case ConversionError::WriteFailed:
        line += "の書き込みに失敗しました。";
        break;
    case ConversionError::OutOfMemory:
        line += "はメモリが足りないため変換できません。";
        break;
    case ConversionError::OutputAlreadyThere:
        line += "は既にあるため書き込みませんでした。";
        break;
    // Codes that refuse a file's contents, such as TooLarge or CorruptPixelData, share this
    // sentence, and so does a new code until it gets a case.
    default:
        line += "は対応していない形式です。";
        break;
    }
    return line;
}

}  // namespace pirokel
