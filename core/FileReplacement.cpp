#include "FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pirokel {
namespace {

namespace fs = std::filesystem;

// What stands at the name to be replaced.
enum class Standing {
    Nothing,  // no file, or a link that gives way to the new file: a new file is made
    File,     // a regular file the process may write: it is replaced, keeping what its owner gave it
    Refused,  // anything else, or a file the process may not write: it stays as it is
};

#ifdef _WIN32

// Windows keeps what the platform gives: a read-only file is not replaced, and
// the new file has the folder's security and the process's owner.
struct FileStatus {};

Standing Inspect(const fs::path& target, SymbolicLinkAtPath, FileStatus&)
{
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Standing::Nothing : Standing::Refused;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return Standing::Refused;
    return Standing::File;
}

int CreateExclusively(const fs::path& path, Standing, const fs::path&)
{
    return _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

long long WriteSome(int descriptor, const std::uint8_t* bytes, std::size_t count)
{
    return _write(descriptor, bytes, static_cast<unsigned>(count));
}

bool KeepOwnerAndPermissions(int, const FileStatus&) { return true; }
bool FlushFile(int descriptor) { return _commit(descriptor) == 0; }
bool CloseFile(int descriptor) { return _close(descriptor) == 0; }

bool MoveIntoPlace(const fs::path& temporary, const fs::path& target, Flush flush)
{
    // Written through, the rename is on the disk when the call returns.
    const DWORD throughToDisk = flush == Flush::BeforeRename ? MOVEFILE_WRITE_THROUGH : 0;
    return MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | throughToDisk) != 0;
}

void RemoveTemporary(const fs::path& temporary) { _wunlink(temporary.c_str()); }
void FlushFolder(const fs::path&) {}
// A file held open could not be replaced: the rename frees it.
int HoldFile(const fs::path&) { return -1; }

#else

using FileStatus = struct stat;

// The temporary file being written, for the handler below. This is the one
// process-wide record besides the workspace: a signal handler can be handed
// nothing, and may only use what was prepared before it runs, so the path is
// kept as bytes in fixed storage, with the thread writing the file, and marked
// present once the file exists. The program writes one file at a time.
struct TemporaryRecord {
    std::array<char, PATH_MAX> path{};
    pthread_t writer{};
    std::atomic<bool> present{false};
};
static_assert(std::atomic<bool>::is_always_lock_free);
TemporaryRecord currentTemporary;

constexpr int terminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Removes the temporary file, then ends the process by the signal's default
// action. Only the writer's thread removes the file, between its steps: on any
// other thread, which the system may pick while the writer holds the signals
// back, the removal would race with the rename, so the signal is handed to the
// writer. Sent to the whole process, the signal ends it at once; unblocked
// here, it takes effect here where no other thread takes it. Process 1 of a
// PID namespace (a container's first process) ignores a signal with the
// default action, even its own, and ends by exit instead, with the status a
// shell would give.
void RemoveTemporaryAndEnd(int signal)
{
    if (currentTemporary.present.load()) {
        if (!pthread_equal(pthread_self(), currentTemporary.writer)) {
            pthread_kill(currentTemporary.writer, signal);
            return;
        }
        ::unlink(currentTemporary.path.data());
    }
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    ::sigaction(signal, &defaultAction, nullptr);
    ::kill(::getpid(), signal);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal);
    pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
    ::_exit(128 + signal);
}

// Installed with the first temporary file, for the signals that would end the
// process without a word; one the process was started to ignore (as under
// nohup) or that has a handler of its own keeps it.
void RemoveTemporaryOnTermination()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int signal : terminationSignals)
            sigaddset(&action.sa_mask, signal);
        for (const int signal : terminationSignals) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
                current.sa_handler == SIG_DFL)
                ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

// Holds the termination signals back from the writer's thread while the
// record and the file system disagree: between making the file and marking it
// present, and between renaming or removing it and marking it gone. A signal
// taken by another thread in the first instant finds no file marked and ends
// the process, leaving the file as SIGKILL would; its name stops no later run.
class TerminationSignalsHeld {
public:
    TerminationSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : terminationSignals)
            sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &m_previous);
    }
    ~TerminationSignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

private:
    sigset_t m_previous;
};

// The superuser passes every access check; for it a file without any write
// bit, which its owner made read-only, counts as one it may not write.
bool MayWrite(const fs::path& path, const FileStatus& status)
{
    return (status.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

Standing Inspect(const fs::path& target, SymbolicLinkAtPath link, FileStatus& status)
{
    if (::lstat(target.c_str(), &status) != 0)
        return errno == ENOENT ? Standing::Nothing : Standing::Refused;
    if (S_ISLNK(status.st_mode))  // a link left unresolved when it names the file is a loop
        return link == SymbolicLinkAtPath::ReplaceTheLink ? Standing::Nothing : Standing::Refused;
    if (S_ISREG(status.st_mode) && MayWrite(target, status))
        return Standing::File;
    return Standing::Refused;
}

// A file that replaces another one is private until it takes the other's
// permission bits; a new one has its final bits from the start, the umask
// applied by the system.
int CreateExclusively(const fs::path& path, Standing standing, const fs::path& permissionsFrom)
{
    mode_t mode = 0600;
    if (standing == Standing::Nothing) {
        FileStatus model{};
        mode = !permissionsFrom.empty() && ::stat(permissionsFrom.c_str(), &model) == 0 ? model.st_mode & 0777 : 0666;
    }
    const std::string& text = path.native();
    if (text.size() >= currentTemporary.path.size()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    RemoveTemporaryOnTermination();
    TerminationSignalsHeld held;
    std::memcpy(currentTemporary.path.data(), text.c_str(), text.size() + 1);
    currentTemporary.writer = pthread_self();
    const int descriptor = ::open(text.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0)
        currentTemporary.present.store(true);
    return descriptor;
}

long long WriteSome(int descriptor, const std::uint8_t* bytes, std::size_t count)
{
    return ::write(descriptor, bytes, count);
}

// The owner and group are kept where the process may set them: the superuser
// always, an owner the group where it belongs to it. The set-user and
// set-group bits go only with the owner, as a change of owner clears them.
bool KeepOwnerAndPermissions(int descriptor, const FileStatus& status)
{
    const bool ownerKept = ::fchown(descriptor, status.st_uid, status.st_gid) == 0;
    // Where the group cannot be kept either, the file has the writer's; the
    // write goes on all the same.
    [[maybe_unused]] const bool groupKept = ownerKept || ::fchown(descriptor, static_cast<uid_t>(-1), status.st_gid) == 0;
    return ::fchmod(descriptor, status.st_mode & (ownerKept ? 07777 : 0777)) == 0;
}

bool FlushFile(int descriptor) { return ::fsync(descriptor) == 0; }
bool CloseFile(int descriptor) { return ::close(descriptor) == 0; }

bool MoveIntoPlace(const fs::path& temporary, const fs::path& target, Flush)
{
    TerminationSignalsHeld held;
    const bool moved = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (moved)
        currentTemporary.present.store(false);
    return moved;
}

// A reference to the file at target, taken before the rename replaces it, so
// that closing it frees the file; -1 where none is taken, and the rename frees it.
int HoldFile(const fs::path& target) { return ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }

void RemoveTemporary(const fs::path& temporary)
{
    TerminationSignalsHeld held;
    ::unlink(temporary.c_str());
    currentTemporary.present.store(false);
}

// Makes the rename itself durable. The new file is in place either way, so a
// failure here is no failure of the write.
void FlushFolder(const fs::path& folder)
{
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

#endif

// Where the new content goes: with ReplaceItsTarget, a link names the file it
// points to, which is replaced in its own folder, so the link stays a link.
fs::path FileToReplace(const FileReplacement& replacement)
{
    std::error_code error;
    if (replacement.link == SymbolicLinkAtPath::ReplaceTheLink ||
        !fs::is_symlink(fs::symlink_status(replacement.path, error)))
        return replacement.path;
    const fs::path resolved = fs::weakly_canonical(replacement.path, error);
    return error ? replacement.path : resolved;
}

// A short hidden name, so that any name that fits the folder leaves room for
// it; the random part makes a leftover of an earlier run, which the exclusive
// creation never opens, a matter of one more try.
std::string TemporaryName(std::random_device& random)
{
    constexpr std::string_view letters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string name = ".pirokel-";
    for (int i = 0; i < 6; ++i)
        name += letters[pick(random)];
    return name;
}

int CreateTemporary(const fs::path& folder, Standing standing, const fs::path& permissionsFrom, fs::path& temporary)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder / TemporaryName(random);
        const int descriptor = CreateExclusively(temporary, standing, permissionsFrom);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

bool WriteAll(int descriptor, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const long long written = WriteSome(descriptor, bytes.data(), std::min<std::size_t>(bytes.size(), 1u << 30));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

struct ReplacedFileRelease::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<int> waiting;
    bool stopping = false;
    std::thread thread;

    void Serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !waiting.empty(); });
            if (waiting.empty())
                return;
            const int descriptor = waiting.back();
            waiting.pop_back();
            lock.unlock();
            CloseFile(descriptor);
            lock.lock();
        }
    }
};

ReplacedFileRelease::ReplacedFileRelease() = default;

ReplacedFileRelease::~ReplacedFileRelease()
{
    if (!m_queue)
        return;
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->stopping = true;
    }
    m_queue->wake.notify_one();
    m_queue->thread.join();
}

void ReplacedFileRelease::LetGo(int descriptor)
{
    try {
        if (!m_queue) {
            auto queue = std::make_unique<Queue>();
            queue->waiting.reserve(maximumHeld);
            queue->thread = std::thread(&Queue::Serve, queue.get());
            m_queue = std::move(queue);
        }
        std::unique_lock lock(m_queue->mutex);
        if (m_queue->waiting.size() < maximumHeld) {
            m_queue->waiting.push_back(descriptor);
            lock.unlock();
            m_queue->wake.notify_one();
            return;
        }
    } catch (const std::exception&) {
        // No memory or no thread for the queue: the file is let go of here.
    }
    CloseFile(descriptor);
}

bool ReplaceFileContent(const FileReplacement& replacement, std::span<const std::span<const std::uint8_t>> pieces)
{
    const fs::path target = FileToReplace(replacement);
    FileStatus status{};
    const Standing standing = Inspect(target, replacement.link, status);
    if (standing == Standing::Refused)
        return false;

    fs::path temporary;
    const int descriptor = CreateTemporary(target.parent_path(), standing, replacement.permissionsFrom, temporary);
    if (descriptor < 0)
        return false;
    bool written = true;
    for (std::span<const std::uint8_t> piece : pieces)
        written = written && WriteAll(descriptor, piece);
    written = written && (standing != Standing::File || KeepOwnerAndPermissions(descriptor, status));
    written = written && (replacement.flush != Flush::BeforeRename || FlushFile(descriptor));
    written = CloseFile(descriptor) && written;

    const int held = standing == Standing::File && replacement.release != nullptr ? HoldFile(target) : -1;
    if (!written || !MoveIntoPlace(temporary, target, replacement.flush)) {
        if (held >= 0)
            CloseFile(held);
        RemoveTemporary(temporary);
        return false;
    }
    if (held >= 0)
        replacement.release->LetGo(held);
    if (replacement.flush == Flush::BeforeRename)
        FlushFolder(target.parent_path());
    return true;
}

}  // namespace pirokel
