// The release of the files that renames replace, on a thread of its own. The
// system frees a file when its last reference goes, so a file replaced by a
// rename is freed inside the rename unless something still holds it: its
// blocks are released and, on a disk mounted with online discard, the device
// is waited for, some 0.1 to 0.2 ms for a small picture. Held across the
// rename and let go of here, that work runs beside the next file's
// conversion. Windows replaces files without it.
//
// A held file costs a descriptor. So that the held files never make another
// open fail, few are held at a time, and an open that finds no descriptor
// free lets them all go at once and tries again (OpenRetryingAfterRelease).
#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>

namespace pirokel {

class ReplacedFileRelease {
public:
    ReplacedFileRelease();
    ~ReplacedFileRelease();  // lets go of every file still held, then stops the thread
    ReplacedFileRelease(const ReplacedFileRelease&) = delete;
    ReplacedFileRelease& operator=(const ReplacedFileRelease&) = delete;

    // Closes the descriptor on the thread, started with the first one; at
    // once where the thread cannot start or MaximumHeld() are waiting
    // already, so that a slow disk never holds more than that many.
    void LetGo(int descriptor);

    // 32, or a quarter of the process's soft limit on descriptors where that
    // is less (at least 1).
    static std::size_t MaximumHeld();

    struct Queue;

private:
    std::unique_ptr<Queue> m_queue;
};

// Closes, on the calling thread, every file that any release still holds,
// and waits for one being closed on a release's thread; whether there was any.
bool ReleaseHeldOutputsNow();

// Runs open (returning a descriptor, or -1 with errno set) and, where the
// process or the system has no descriptor left, lets the held outputs go and
// runs it once more.
template <typename Open>
int OpenRetryingAfterRelease(Open open)
{
    const int descriptor = open();
    if (descriptor >= 0 || (errno != EMFILE && errno != ENFILE) || !ReleaseHeldOutputsNow())
        return descriptor;
    return open();
}

}  // namespace pirokel
