// Replacing a file on disk: the one way every writer of the program puts a
// new file in place. The new content is written whole into a temporary file
// in the folder of the file it replaces (on Linux an unnamed one where the
// file system has them, given a short hidden name once complete; elsewhere
// one under that name from the start), then renamed over it, so the file is
// never seen half written and a failure leaves it as it was.
//
// The file replaced keeps what it was given by its owner: its permission bits,
// its owner and group where the process may set them, and every extended
// attribute (an access control list is one); where one of them cannot be
// given to the new file, the file is not replaced. Windows replaces a file
// keeping its attributes and security. A file the process may not write is
// not replaced, though the folder would let the rename do it. A new file
// takes the permission bits of the file it is made from, masked by the umask,
// so a private source gives a private output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <system_error>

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

class ReplacedFileRelease;  // ReplacedFileRelease.h

struct FileReplacement {
    std::filesystem::path path;
    Flush flush;
    SymbolicLinkAtPath link;
    // The file whose permission bits a new file takes; none: read and write
    // for everyone. Either is masked by the umask.
    std::filesystem::path permissionsFrom;
    // Where the file replaced is let go of; none: inside the rename.
    ReplacedFileRelease* release = nullptr;
    // Where the content is still being made on another thread, both are
    // given. contentReady(n) returns once the first n bytes are final, false
    // when they never will be; contentWhole() returns once the maker is done,
    // whether the content it made may be put in place. None: the content is
    // whole.
    std::function<bool(std::size_t)> contentReady = {};
    std::function<bool()> contentWhole = {};
};

// Writes the pieces one after the other as the new content of the file; the
// system's error where it could not be written or put in place. On failure
// nothing has changed: neither the file nor its folder, where no temporary
// file is left. On Linux the content is written into an unnamed file, named
// only once complete, that no signal can leave behind; where the file system
// has no unnamed files, a named temporary file is removed by a signal that
// ends the process once InstallTemporaryFileCleanup() has been called.
std::error_code ReplaceFileContent(const FileReplacement& replacement, std::span<const std::span<const std::uint8_t>> pieces);

}  // namespace pirokel
