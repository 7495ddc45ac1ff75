// What may be replaced at an output name when the colour count is appended:
// only what can be an earlier output of the same conversion. A user's own
// file that happens to carry the name (scan1.bmp's output scan116.bmp beside
// the user's scan116.bmp, a true-colour photo16.bmp beside photo.bmp, a path
// named in the same run) is left as it is.
#pragma once

#include "core/FileIdentity.h"

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace pirokel {

// The paths of one run, known as given and by the files they name.
class RunPaths {
public:
    RunPaths() = default;
    explicit RunPaths(const std::vector<std::string>& paths);
    bool Names(const std::string& path) const;

private:
    std::unordered_set<std::string> m_given;
    std::set<FileIdentity> m_files;
};

// Whether the output may be written at outputPath, a name ending in
// "256.bmp" or "16.bmp": no regular file stands there, or a BMP file with the
// output's own bit count (8 or 4) that is none of the run's paths.
bool MayWriteAtOutputName(const std::string& outputPath, const RunPaths& runPaths);

}  // namespace pirokel
