/*
 * Checks one fixed path for an executable convert, then runs that program through the shell to
 * write a picture out as bare RGB bytes, which are read back and grouped into colours.
 */
#include "tests/support/PeerDecoder.h"

#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace pirokel::test {

std::optional<std::filesystem::path> FindImageMagick()
{
    const std::filesystem::path convert = "/usr/bin/convert";
    if (access(convert.c_str(), X_OK) != 0)
        return std::nullopt;
    return convert;
}

std::vector<Colour> DecodeWithImageMagick(const std::filesystem::path& convert, const std::filesystem::path& bmp,
                                          const std::filesystem::path& raw)
{
    // A file left by an earlier call would otherwise pass the exists check below and be taken for
    // this picture.
    std::filesystem::remove(raw);
    std::string command;
    for (const std::string& part : std::initializer_list<std::string>{convert.string(), bmp.string(), "-depth", "8", "rgb:" + raw.string()})
        command.append("'").append(part).append("' ");
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(raw))
        return {};
    const Bytes bytes = ReadFile(raw);
    std::vector<Colour> colours;
    // An incomplete last triple is dropped: 7 bytes give 2 colours.
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        colours.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return colours;
}

}  // namespace pirokel::test
