#include "FileReplacement.h"

#include "ReplacedFileRelease.h"
#include "TemporaryFileCleanup.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// The new file while it is written: its descriptor and, once it has one, its name.
struct Temporary {
    int descriptor = -1;
    fs::path path;
};

std::error_code LastError() { return {errno, std::generic_category()}; }

#ifdef _WIN32

// Windows keeps what the platform gives: a read-only file is not replaced, and
// a file replaced keeps its attributes and security (ReplaceFileW); a new file
// has the folder's security and the process's owner.
struct FileStatus {};

std::error_code LastWindowsError() { return {static_cast<int>(GetLastError()), std::system_category()}; }

Standing Inspect(const fs::path& target, SymbolicLinkAtPath, FileStatus&, std::error_code& error)
{
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return Standing::Nothing;
        error = {static_cast<int>(code), std::system_category()};
        return Standing::Refused;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        error = std::make_error_code(std::errc::permission_denied);
        return Standing::Refused;
    }
    return Standing::File;
}

int OpenExclusively(const fs::path& path, int)
{
    return _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

std::error_code OpenUnnamed(const fs::path&, int, Temporary&) { return std::make_error_code(std::errc::not_supported); }
bool UnnamedRefused(const std::error_code&) { return true; }
std::error_code GiveUnnamedAName(Temporary&, const fs::path&) { return {}; }

long long WriteSome(int descriptor, const std::uint8_t* bytes, std::size_t count)
{
    return _write(descriptor, bytes, static_cast<unsigned>(count));
}

std::error_code KeepWhatTheOwnerGave(int, const fs::path&, const FileStatus&) { return {}; }
std::error_code FlushFile(int descriptor) { return _commit(descriptor) == 0 ? std::error_code() : LastError(); }
std::error_code CloseFile(int descriptor) { return _close(descriptor) == 0 ? std::error_code() : LastError(); }
int DefaultMode(const fs::path&) { return 0; }

// A file replaced keeps its attributes (hidden, system), its security and its
// other streams; a new one is moved into place, written through to the disk
// when the call returns where it is the only copy. ReplaceFileW is given full
// paths: Wine's takes no other.
std::error_code MoveIntoPlace(const fs::path& temporary, const fs::path& target, Standing standing, Flush flush)
{
    if (standing == Standing::File) {
        std::error_code error;
        const fs::path replaced = fs::absolute(target, error);
        const fs::path replacement = fs::absolute(temporary, error);
        if (error)
            return error;
        return ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr) != 0 ? std::error_code()
                                                                                                        : LastWindowsError();
    }
    const DWORD throughToDisk = flush == Flush::BeforeRename ? MOVEFILE_WRITE_THROUGH : 0;
    return MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | throughToDisk) != 0
        ? std::error_code()
        : LastWindowsError();
}

void Unlink(const fs::path& temporary) { _wunlink(temporary.c_str()); }
void FlushFolder(const fs::path&) {}
// A file held open could not be replaced: the rename frees it.
int HoldFile(const fs::path&) { return -1; }

#else

using FileStatus = struct stat;

// The superuser passes every access check; for it a file without any write
// bit, which its owner made read-only, counts as one it may not write.
bool MayWrite(const fs::path& path, const FileStatus& status)
{
    return (status.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

Standing Inspect(const fs::path& target, SymbolicLinkAtPath link, FileStatus& status, std::error_code& error)
{
    if (::lstat(target.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return Standing::Nothing;
        error = LastError();
        return Standing::Refused;
    }
    if (S_ISLNK(status.st_mode)) {  // a link left unresolved when it names the file is a loop
        if (link == SymbolicLinkAtPath::ReplaceTheLink)
            return Standing::Nothing;
        error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        return Standing::Refused;
    }
    if (S_ISREG(status.st_mode) && MayWrite(target, status))
        return Standing::File;
    error = std::make_error_code(S_ISREG(status.st_mode) ? std::errc::permission_denied : std::errc::invalid_argument);
    return Standing::Refused;
}

// A new file has its final bits from the start, the umask applied by the system.
int DefaultMode(const fs::path& permissionsFrom)
{
    FileStatus model{};
    return !permissionsFrom.empty() && ::stat(permissionsFrom.c_str(), &model) == 0 ? model.st_mode & 0777 : 0666;
}

int OpenExclusively(const fs::path& path, int mode)
{
    return OpenRetryingAfterRelease(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)); });
}

std::string DescriptorPath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

// A file with no name in the folder: until it is linked there, nothing of it
// is left when the process ends, however it ends. It is named through
// /proc/self/fd, which needs no privilege; without /proc it could not be, and
// a named temporary file is written instead.
std::error_code OpenUnnamed(const fs::path& folder, int mode, Temporary& temporary)
{
    const char* const where = folder.empty() ? "." : folder.c_str();
    const int descriptor = OpenRetryingAfterRelease(
        [&] { return ::open(where, O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode)); });
    if (descriptor < 0)
        return LastError();
    if (::faccessat(AT_FDCWD, DescriptorPath(descriptor).c_str(), F_OK, 0) != 0) {
        ::close(descriptor);
        return std::make_error_code(std::errc::not_supported);
    }
    temporary.descriptor = descriptor;
    return {};
}

// How a file system or an older system says that it has no unnamed files.
bool UnnamedRefused(const std::error_code& error)
{
    return error == std::errc::not_supported || error == std::errc::operation_not_supported ||
           error == std::errc::is_a_directory || error == std::errc::invalid_argument;
}

std::string TemporaryName(std::random_device& random);

// Links the complete unnamed file under a hidden name of its own, since a link
// cannot replace a file; the rename that follows puts it in place. Called with
// the cleanup's signals held, so that the name is recorded before any signal
// can find it.
std::error_code GiveUnnamedAName(Temporary& temporary, const fs::path& folder)
{
    if (!temporary.path.empty())
        return {};
    const std::string from = DescriptorPath(temporary.descriptor);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = folder / TemporaryName(random);
        if (!RecordTemporaryName(name))
            return std::make_error_code(std::errc::filename_too_long);
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            MarkTemporaryPresent();
            temporary.path = name;
            return {};
        }
        const std::error_code error = LastError();
        if (error != std::errc::file_exists)
            return error;
    }
    return std::make_error_code(std::errc::file_exists);
}

long long WriteSome(int descriptor, const std::uint8_t* bytes, std::size_t count)
{
    return ::write(descriptor, bytes, count);
}

// Reads one list or value of the extended attributes, however long it has
// grown since its length was asked.
template <typename Read>
std::error_code ReadGrowing(std::vector<char>& bytes, Read read)
{
    for (;;) {
        const ssize_t length = read(nullptr, 0);
        if (length < 0)
            return LastError();
        bytes.resize(static_cast<std::size_t>(length));
        const ssize_t got = read(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return {};
        }
        if (errno != ERANGE)
            return LastError();
    }
}

// Every extended attribute of the file replaced goes to the new file: the
// user's own, the access control list (system.posix_acl_access), a security
// label. Set after the permission bits: the list sets the group bits to its
// mask, where a change of mode afterwards would give the mask's rights to the
// group.
std::error_code CopyExtendedAttributes(const fs::path& from, int descriptor)
{
    std::vector<char> names;
    std::error_code error = ReadGrowing(names, [&](char* list, std::size_t size) {
        return ::llistxattr(from.c_str(), list, size);
    });
    if (error == std::errc::not_supported || error == std::errc::operation_not_supported)
        return {};
    if (error)
        return error;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::char_traits<char>::length(names.data() + at) + 1) {
        const char* const name = names.data() + at;
        error = ReadGrowing(value, [&](char* bytes, std::size_t size) {
            return ::lgetxattr(from.c_str(), name, bytes, size);
        });
        if (error == std::errc::no_message_available)  // removed since the list was read
            continue;
        if (error)
            return error;
        if (::fsetxattr(descriptor, name, value.data(), value.size(), 0) != 0)
            return LastError();
    }
    return {};
}

// The owner and group are kept where the process may set them: the superuser
// always, an owner the group where it belongs to it. The set-user and
// set-group bits go only with the owner, as a change of owner clears them.
std::error_code KeepWhatTheOwnerGave(int descriptor, const fs::path& target, const FileStatus& status)
{
    const bool ownerKept = ::fchown(descriptor, status.st_uid, status.st_gid) == 0;
    // Where the group cannot be kept either, the file has the writer's; the
    // write goes on all the same.
    [[maybe_unused]] const bool groupKept = ownerKept || ::fchown(descriptor, static_cast<uid_t>(-1), status.st_gid) == 0;
    if (::fchmod(descriptor, status.st_mode & (ownerKept ? 07777 : 0777)) != 0)
        return LastError();
    return CopyExtendedAttributes(target, descriptor);
}

std::error_code FlushFile(int descriptor) { return ::fsync(descriptor) == 0 ? std::error_code() : LastError(); }
std::error_code CloseFile(int descriptor) { return ::close(descriptor) == 0 ? std::error_code() : LastError(); }

std::error_code MoveIntoPlace(const fs::path& temporary, const fs::path& target, Standing, Flush)
{
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? std::error_code() : LastError();
}

// A reference to the file at target, taken before the rename replaces it, so
// that closing it frees the file; -1 where none is taken, and the rename frees it.
int HoldFile(const fs::path& target) { return ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }

void Unlink(const fs::path& temporary) { ::unlink(temporary.c_str()); }

// Makes the rename itself durable. The new file is in place either way, so a
// failure here is no failure of the write.
void FlushFolder(const fs::path& folder)
{
    const int descriptor = OpenRetryingAfterRelease(
        [&] { return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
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

// The unnamed file where the system has them, else a named one recorded for
// the cleanup; called with the signals held and the record claimed. A file
// that replaces another one is private until it takes the other's permission
// bits.
std::error_code CreateTemporary(const fs::path& folder, Standing standing, const fs::path& permissionsFrom,
                                Temporary& temporary)
{
    const int mode = standing == Standing::Nothing ? DefaultMode(permissionsFrom) : 0600;
    if (const std::error_code error = OpenUnnamed(folder, mode, temporary); !error || !UnnamedRefused(error))
        return error;
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = folder / TemporaryName(random);
        if (!RecordTemporaryName(name))
            return std::make_error_code(std::errc::filename_too_long);
        const int descriptor = OpenExclusively(name, mode);
        if (descriptor >= 0) {
            MarkTemporaryPresent();
            temporary = {descriptor, name};
            return {};
        }
        const std::error_code error = LastError();
        if (error != std::errc::file_exists)
            return error;
    }
    return std::make_error_code(std::errc::file_exists);
}

std::error_code WriteAll(int descriptor, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const long long written = WriteSome(descriptor, bytes.data(), std::min<std::size_t>(bytes.size(), 1u << 30));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return LastError();
        if (written == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

// Writes the pieces in slices, each once the content is final up to its end,
// so that the write keeps pace with the content's maker.
std::error_code WriteAsReady(int descriptor, std::span<const std::span<const std::uint8_t>> pieces,
                             const FileReplacement& replacement)
{
    constexpr std::size_t sliceBytes = std::size_t{1} << 20;
    std::size_t before = 0;  // the content in the pieces before this one
    for (std::span<const std::uint8_t> piece : pieces) {
        for (std::size_t at = 0; at < piece.size(); at += sliceBytes) {
            const std::size_t length = std::min(sliceBytes, piece.size() - at);
            if (!replacement.contentReady(before + at + length))
                return std::make_error_code(std::errc::operation_canceled);
            if (const std::error_code error = WriteAll(descriptor, piece.subspan(at, length)))
                return error;
        }
        before += piece.size();
    }
    if (replacement.contentWhole && !replacement.contentWhole())
        return std::make_error_code(std::errc::operation_canceled);
    return {};
}

// Removes the named file; called with the signals held.
void RemoveTemporary(const Temporary& temporary)
{
    if (!temporary.path.empty())
        Unlink(temporary.path);
}

}  // namespace

std::error_code ReplaceFileContent(const FileReplacement& replacement, std::span<const std::span<const std::uint8_t>> pieces)
{
    const fs::path target = FileToReplace(replacement);
    FileStatus status{};
    std::error_code error;
    const Standing standing = Inspect(target, replacement.link, status, error);
    if (standing == Standing::Refused)
        return error;
    const fs::path folder = target.parent_path();

    // From here to the end of the rename, a signal that ends the process is
    // this thread's to take, and the record says which file to remove.
    Temporary temporary;
    {
        CleanupSignalsHeld signalsHeld;
        ClaimTemporaryRecord();
        if ((error = CreateTemporary(folder, standing, replacement.permissionsFrom, temporary))) {
            ReleaseTemporaryRecord();
            return error;
        }
    }
    if (replacement.contentReady)
        error = WriteAsReady(temporary.descriptor, pieces, replacement);
    else
        for (std::span<const std::uint8_t> piece : pieces)
            if (!error)
                error = WriteAll(temporary.descriptor, piece);
    if (!error && standing == Standing::File)
        error = KeepWhatTheOwnerGave(temporary.descriptor, target, status);
    if (!error && replacement.flush == Flush::BeforeRename)
        error = FlushFile(temporary.descriptor);

    int held = -1;
    {
        CleanupSignalsHeld signalsHeld;
        if (!error)
            error = GiveUnnamedAName(temporary, folder);
        if (const std::error_code closed = CloseFile(temporary.descriptor); !error)
            error = closed;
        if (!error && standing == Standing::File && replacement.release != nullptr)
            held = HoldFile(target);
        if (!error)
            error = MoveIntoPlace(temporary.path, target, standing, replacement.flush);
        if (error)
            RemoveTemporary(temporary);
        ReleaseTemporaryRecord();
    }
    if (error) {
        if (held >= 0)
            CloseFile(held);
        return error;
    }
    if (held >= 0)
        replacement.release->LetGo(held);
    if (replacement.flush == Flush::BeforeRename)
        FlushFolder(folder);
    return {};
}

}  // namespace pirokel
