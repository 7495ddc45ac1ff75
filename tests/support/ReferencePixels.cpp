/*
 * Parses the header of a binary PPM and then demands exactly three bytes for each pixel, giving no
 * result for a file that departs from this.
 */
#include "tests/support/ReferencePixels.h"

#include <fstream>
#include <limits>
#include <string>

namespace pirokel::test {

std::optional<ReferencePixels> ReadReferencePixels(const std::filesystem::path& ppm)
{
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    in >> magic >> std::ws;
    // Comment lines are skipped only here, between the magic and the width; one further on makes a
    // number fail to parse.
    while (in.peek() == '#')
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    ReferencePixels reference;
    int maximum = 0;
    in >> reference.width >> reference.height >> maximum;
    // One whitespace byte ends the header; the pixels follow it.
    if (!in || magic != "P6" || maximum != 255 || reference.width <= 0 || reference.height <= 0 || in.get() == EOF)
        return std::nullopt;
    const auto count = static_cast<std::size_t>(reference.width) * static_cast<std::size_t>(reference.height);
    Bytes bytes(count * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Both a short file and trailing data are refused: 2 × 2 pixels need 12 bytes, and 11 or 13
    // fail.
    if (static_cast<std::size_t>(in.gcount()) != bytes.size() || in.peek() != EOF)
        return std::nullopt;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        reference.colours.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return reference;
}

}  // namespace pirokel::test
