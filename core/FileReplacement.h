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

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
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

// Lets go of the files that renames replace, on a thread of its own. The
// system frees a file when its last reference goes, so a file replaced by a
// rename is freed inside the rename unless something still holds it: its
// blocks are released and, on a disk mounted with online discard, the device
// is waited for, some 0.1 to 0.2 ms for a small picture. Held across the
// rename and let go of here, that work runs beside the next file's
// conversion. Windows replaces files without it.
class ReplacedFileRelease {
public:
    ReplacedFileRelease();
    ~ReplacedFileRelease();  // lets go of every file still held, then stops the thread
    ReplacedFileRelease(const ReplacedFileRelease&) = delete;
    ReplacedFileRelease& operator=(const ReplacedFileRelease&) = delete;

    // Closes the descriptor on the thread, started with the first one; at
    // once where the thread cannot start or maximumHeld are waiting already,
    // so that a slow disk never holds more than that many descriptors.
    void LetGo(int descriptor);

    static constexpr std::size_t maximumHeld = 32;

private:
    struct Queue;
    std::unique_ptr<Queue> m_queue;
};

struct FileReplacement {
    std::filesystem::path path;
    Flush flush;
    SymbolicLinkAtPath link;
    // The file whose permission bits a new file takes; none: read and write
    // for everyone. Either is masked by the umask.
    std::filesystem::path permissionsFrom;
    // Where the file replaced is let go of; none: inside the rename.
    ReplacedFileRelease* release = nullptr;
};

// Writes the pieces one after the other as the new content of the file. On
// failure nothing has changed: neither the file nor its folder, where no
// temporary file is left. Until the process ends, SIGTERM, SIGINT and SIGHUP
// (where they have their default action) remove a temporary file being
// written before they end the process.
bool ReplaceFileContent(const FileReplacement& replacement, std::span<const std::span<const std::uint8_t>> pieces);

}  // namespace pirokel
