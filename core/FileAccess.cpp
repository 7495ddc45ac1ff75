/*
 * Opens regular files for reading and reads them at an offset or from start to end. Each platform
 * branch supplies the same few free functions, and the InputFile methods after them are written
 * against those alone. An InputFile owns one descriptor, with -1 standing for none, and remembers
 * the length found at the opening. That length sizes the first block of a whole read but does not
 * limit it, as the file may change while it is open.
 */
#include "FileAccess.h"

#include "ReplacedFileRelease.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pirokel {
namespace {

#ifdef _WIN32

int OpenForReading(const std::filesystem::path& path, std::uint64_t& length, FileFault& fault)
{
    // Without _O_BINARY the runtime would turn CR LF into LF and stop at a Ctrl-Z, so the bytes
    // read would not match the length.
    const int descriptor = OpenRetryingAfterRelease([&] { return _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); });
    if (descriptor < 0) {
        fault = errno == ENOENT ? FileFault::Missing : FileFault::CannotOpen;
        return -1;
    }
    // The kind and length are asked of the descriptor, not the path, so they belong to the file
    // actually opened even if the name is replaced meanwhile.
    struct _stati64 status {};
    if (_fstati64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        _close(descriptor);
        fault = FileFault::CannotOpen;
        return -1;
    }
    length = static_cast<std::uint64_t>(status.st_size);
    return descriptor;
}

bool Seek(int descriptor, std::uint64_t offset) { return _lseeki64(descriptor, static_cast<long long>(offset), SEEK_SET) >= 0; }

// _read takes at most INT_MAX bytes a call, from where the file stands; -1 on
// an error, 0 at the end.
long long ReadSome(int descriptor, std::span<std::uint8_t> bytes)
{
    // One GiB stays below INT_MAX, so a larger span is filled over several calls by the callers'
    // loops.
    const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
    return _read(descriptor, bytes.data(), piece);
}

bool ReadFully(int descriptor, std::uint64_t offset, std::span<std::uint8_t> bytes)
{
    // This moves the file position, unlike the pread of the other branch, so reads on one
    // descriptor must not overlap.
    if (!Seek(descriptor, offset))
        return false;
    while (!bytes.empty()) {
        const long long count = ReadSome(descriptor, bytes);
        // The end of the file before the span is full counts as a failure, just as an error does.
        // An empty span never gets here and succeeds.
        if (count <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return true;
}

void CloseFile(int descriptor) { _close(descriptor); }

bool LengthNow(int descriptor, std::uint64_t& length)
{
    struct _stati64 status {};
    if (_fstati64(descriptor, &status) != 0)
        return false;
    length = static_cast<std::uint64_t>(status.st_size);
    return true;
}

#else

// Opened without waiting, so that a named pipe or a device named like a
// picture cannot hold the program up; only a regular file is kept, whose
// reads the flag does not change (it has no effect on regular files), so it
// is left set.
int OpenForReading(const std::filesystem::path& path, std::uint64_t& length, FileFault& fault)
{
    const int descriptor = OpenRetryingAfterRelease([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (descriptor < 0) {
        fault = errno == ENOENT ? FileFault::Missing : FileFault::CannotOpen;
        return -1;
    }
    struct stat status {};
    // A directory can be opened read-only here, so it is this check that turns it away.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        fault = FileFault::CannotOpen;
        return -1;
    }
    length = static_cast<std::uint64_t>(status.st_size);
    return descriptor;
}

bool Seek(int descriptor, std::uint64_t offset) { return ::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) >= 0; }

long long ReadSome(int descriptor, std::span<std::uint8_t> bytes)
{
    for (;;) {
        const ssize_t count = ::read(descriptor, bytes.data(), bytes.size());
        // A read interrupted by a signal before any byte arrived is simply repeated.
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

bool ReadFully(int descriptor, std::uint64_t offset, std::span<std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::pread(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(count));
        // pread does not move the file position, so the offset advances by hand: 100 bytes wanted
        // at 54, with 60 delivered, leaves 40 to read at 114.
        offset += static_cast<std::uint64_t>(count);
    }
    return true;
}

void CloseFile(int descriptor) { ::close(descriptor); }

bool LengthNow(int descriptor, std::uint64_t& length)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return false;
    length = static_cast<std::uint64_t>(status.st_size);
    return true;
}

#endif

}  // namespace

// Going through u8string makes the path take the text as UTF-8. A plain std::string would be read
// in the system's code page on Windows.
std::filesystem::path PathOf(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::expected<InputFile, FileFault> InputFile::Open(const std::filesystem::path& path)
{
    std::uint64_t length = 0;
    FileFault fault = FileFault::CannotOpen;
    const int descriptor = OpenForReading(path, length, fault);
    if (descriptor < 0)
        return std::unexpected(fault);
    return InputFile(descriptor, length);
}

std::expected<InputFile, FileFault> InputFile::Open(const std::string& path)
{
    return Open(PathOf(path));
}

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
InputFile::InputFile(InputFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_length(other.m_length)
{
}

InputFile& InputFile::operator=(InputFile&& other) noexcept
{
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        if (m_descriptor >= 0)
            CloseFile(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_length = other.m_length;
    }
    return *this;
}

InputFile::~InputFile() { Close(); }

void InputFile::Close()
{
    // The member becomes -1 before the close, so closing twice, or destroying after Close, cannot
    // hit a number the system has since given to another file.
    if (m_descriptor >= 0)
        CloseFile(std::exchange(m_descriptor, -1));
}

// Falls back to the length at the opening when the system cannot tell, so a caller sees no error.
// The stored length is left unchanged.
std::uint64_t InputFile::CurrentLength() const
{
    std::uint64_t length = m_length;
    return LengthNow(m_descriptor, length) ? length : m_length;
}

// On failure part of bytes may already be overwritten.
bool InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes)
{
    return ReadFully(m_descriptor, offset, bytes);
}

// Read into one block sized from the length at the open, so that the text is
// not copied over and over as it grows; a file that grew since is still read
// to its end, in small pieces after that block.
std::expected<std::string, FileFault> InputFile::ReadToEnd()
{
    std::string text;
    // A file too large for the memory left reads as one that cannot be read.
    bool failed = m_length > text.max_size() || !Seek(m_descriptor, 0);
    // Returns 0 both at the end and on an error, which stops either loop below; only failed tells
    // the two apart.
    const auto readSome = [&](char* bytes, std::size_t size) -> std::size_t {
        const long long count = ReadSome(m_descriptor, {reinterpret_cast<std::uint8_t*>(bytes), size});
        if (count < 0)
            failed = true;
        return count < 0 ? 0 : static_cast<std::size_t>(count);
    };
    try {
        // The max_size check comes first so that the cast cannot cut off a 64-bit length where
        // size_t is narrower. The text is trimmed to the count returned, so a file that shrank
        // gives a shorter text and no failure.
        text.resize_and_overwrite(failed ? 0 : static_cast<std::size_t>(m_length), [&](char* bytes, std::size_t size) {
            std::size_t done = 0;
            for (std::size_t count = 1; done < size && count > 0; done += count)
                count = readSome(bytes + done, size - done);
            return done;
        });
        char chunk[4096];
        // Runs until a read returns 0. A file of 10000 bytes at the opening and 15000 now adds
        // 4096 and then 904 bytes, if the reads come back full; an unchanged one costs a single
        // empty read.
        for (std::size_t count = 1; !failed && count > 0;) {
            count = readSome(chunk, sizeof chunk);
            text.append(chunk, count);
        }
    } catch (const std::bad_alloc&) {
        failed = true;
    } catch (const std::length_error&) {
        failed = true;
    }
    // Text gathered before an error is dropped, so a caller never takes a part for the whole.
    if (failed)
        return std::unexpected(FileFault::ReadFailed);
    return text;
}

std::expected<std::string, FileFault> ReadWholeFile(const std::filesystem::path& path)
{
    auto file = InputFile::Open(path);
    if (!file)
        return std::unexpected(file.error());
    // The descriptor is closed when file goes out of scope, after the result has been made.
    return file->ReadToEnd();
}

}  // namespace pirokel
