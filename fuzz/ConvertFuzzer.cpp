// The whole per-file path from bytes under a fuzzer: the input is described,
// decoded into the workspace from memory, reduced by the passes of its form
// and encoded as the output file would be written, all without a file. How it
// is converted, the input itself chooses (Steering.h).
//
// The decoding is held against the description of the same bytes: only a
// source it accepts decodes, and one it refuses fails with its reason; a
// refused source leaves the palettes as they were. An encoded output is
// complete and describes itself. A breach aborts, so that the fuzzer keeps
// the input.
#include "Steering.h"

#include "core/BitmapFiles.h"
#include "core/ConversionError.h"
#include "core/ConversionWorkspace.h"
#include "core/LittleEndian.h"
#include "core/SourceDecoding.h"
#include "core/SourceLayout.h"
#include "reduce/Reducer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace pirokel {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "ConvertFuzzer: %s\n", what);
        std::abort();
    }
}

// An encoded file is complete and describes itself: the canonical headers,
// the colour table of its bit count, and every pixel row.
void RequireCompleteOutput(const EncodedBitmap& encoded, int bitCount)
{
    Bytes bytes(encoded.head.begin(), encoded.head.begin() + static_cast<std::ptrdiff_t>(encoded.headSize));
    bytes.insert(bytes.end(), encoded.rows.begin(), encoded.rows.end());
    Require(bytes.size() >= 54, "output shorter than its headers");
    const std::uint32_t offset = bitCount == 8 ? 1078 : 118;
    const auto width = static_cast<std::int32_t>(ReadU32(bytes, 18));
    const auto height = static_cast<std::int32_t>(ReadU32(bytes, 22));
    Require(bytes[0] == 'B' && bytes[1] == 'M', "output without its signature");
    Require(ReadU32(bytes, 2) == bytes.size(), "output size field is not its length");
    Require(ReadU32(bytes, 10) == offset && ReadU32(bytes, 14) == 40, "output headers not canonical");
    Require(ReadU16(bytes, 28) == bitCount, "output of the wrong bit count");
    Require(width >= 1 && height >= 1, "output dimensions below 1");
    const std::int64_t stride = bitCount == 8 ? (width + 3) & ~3LL : ((width + 1LL) / 2 + 3) & ~3LL;
    Require(ReadU32(bytes, 34) == static_cast<std::uint64_t>(stride * height), "output image size field wrong");
    Require(bytes.size() == offset + static_cast<std::uint64_t>(stride * height), "output length wrong");
}

class Harness {
public:
    void Convert(const SteeredDrop& drop)
    {
        // Each input starts from the palettes of a fresh program, so that a
        // finding replays alone.
        m_workspace->palette256 = {};
        m_workspace->palette16 = {};
        m_workspace->palette256[255] = {1, 2, 3, 4};
        // The rows of a file before, which a refusal must not leave behind.
        m_workspace->sourcePixels.AssignZeroed(3);

        const auto description = DescribeSource(drop.source);
        const FileResult decoded = DecodeSource(drop.source, *m_workspace);
        if (!description) {
            Require(!decoded && decoded.error() == description.error(), "decoded though its description refuses it");
        } else if (decoded) {
            Require(m_workspace->infoHeader.biBitCount == 8 || m_workspace->infoHeader.biBitCount == 24,
                    "decoded into a record that is not canonical");
        } else {
            Require(decoded.error() == ConversionError::CorruptPixelData || decoded.error() == ConversionError::TruncatedPixels,
                    "refused an accepted source for a reason its pixels cannot give");
        }
        if (!decoded) {
            Require(m_workspace->palette256[255].rgbReserved == 4, "a refused source changed the palette");
            Require(m_workspace->sourcePixels.empty(), "a refused source kept its pixel rows");
            return;
        }

        const bool indexed = description->storedBitCount == 8;
        const ReductionForm form = indexed ? ReductionForm::IndexedTo16
            : drop.sixteenColours          ? ReductionForm::TrueColourTo16
                                           : ReductionForm::TrueColourTo256;
        ReduceToPalette(*m_workspace, {form}, m_reducer);
        const bool eightBit = form == ReductionForm::TrueColourTo256;
        const auto encoded = eightBit ? EncodeBitmap8(*m_workspace) : EncodeBitmap4(*m_workspace);
        Require(encoded.has_value(), "the passes left too few rows to encode");
        RequireCompleteOutput(*encoded, eightBit ? 8 : 4);
    }

private:
    std::unique_ptr<ConversionWorkspace> m_workspace = std::make_unique<ConversionWorkspace>();
    Reducer m_reducer;
};

}  // namespace
}  // namespace pirokel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pirokel;
    static Harness harness;
    harness.Convert(Steer({data, size}));
    return 0;
}
