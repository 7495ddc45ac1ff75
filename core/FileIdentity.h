// Which file a path names, whatever the path's spelling: two paths name the
// same file when their identities are equal (the device and the file's number
// there on Linux, the volume and the file index on Windows).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace pirokel {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the file the path names, links followed; none where
// nothing can be found there.
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace pirokel
