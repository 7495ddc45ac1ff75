// Replacing a file on disk: the one way every writer of the program puts a
// new file in place. The new content is written whole under a short hidden
// temporary name in the folder of the file it replaces, then renamed over it,
// so the file is never seen half written and a failure leaves it as it was.
//
// The file replaced keeps what it was given by its owner: its permission bits,
// and its owner and group where the process may set them. A file the process
// may not write is not replaced, though the folder would let the rename do it.
// A new file takes the permission bits of the file it is made from, masked by
// the umask, so a private source gives a private output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace pirokel {

// Whether the new content reaches the disk before it takes the old file's place.
enum class Flush {
    BeforeRename,  // the file replaced is the only copy of what it holds
    Skip,          // derived data, made again from its source should it be lost
};

// What a symbolic link that stands at the path is taken for.
enum class SymbolicLinkAtPath {
    ReplaceItsTarget,  // it names the file to replace: the file it points to is replaced, the link stays
    ReplaceTheLink,    // the link gives way to the new file; nothing is written where it points
};

struct FileReplacement {
    std::filesystem::path path;
    Flush flush;
    SymbolicLinkAtPath link;
    // The file whose permission bits a new file takes; none: read and write
    // for everyone. Either is masked by the umask.
    std::filesystem::path permissionsFrom;
};

// Writes the pieces one after the other as the new content of the file. On
// failure nothing has changed: neither the file nor its folder, where no
// temporary file is left. Until the process ends, SIGTERM, SIGINT and SIGHUP
// (where they have their default action) remove a temporary file being
// written before they end the process.
bool ReplaceFileContent(const FileReplacement& replacement, std::span<const std::span<const std::uint8_t>> pieces);

}  // namespace pirokel
