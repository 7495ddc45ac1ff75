#include "FileAccess.h"

#include "ReplacedFileRelease.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pirokel {
namespace {

#ifdef _WIN32

int OpenForReading(const std::filesystem::path& path, std::uint64_t& length)
{
    const int descriptor = OpenRetryingAfterRelease([&] { return _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); });
    if (descriptor < 0)
        return -1;
    struct _stati64 status {};
    if (_fstati64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        _close(descriptor);
        return -1;
    }
    length = static_cast<std::uint64_t>(status.st_size);
    return descriptor;
}

// _read takes at most INT_MAX bytes a call, from where the file stands.
bool ReadFully(int descriptor, std::uint64_t offset, std::span<std::uint8_t> bytes)
{
    if (_lseeki64(descriptor, static_cast<long long>(offset), SEEK_SET) < 0)
        return false;
    while (!bytes.empty()) {
        const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const int count = _read(descriptor, bytes.data(), piece);
        if (count <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return true;
}

void CloseFile(int descriptor) { _close(descriptor); }

#else

// Opened without waiting, so that a named pipe or a device named like a
// picture cannot hold the conversion up; only a regular file is kept, whose
// reads the flag does not change (it has no effect on regular files), so it
// is left set: a source is opened twice for every file converted.
int OpenForReading(const std::filesystem::path& path, std::uint64_t& length)
{
    const int descriptor = OpenRetryingAfterRelease([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    length = static_cast<std::uint64_t>(status.st_size);
    return descriptor;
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
        offset += static_cast<std::uint64_t>(count);
    }
    return true;
}

void CloseFile(int descriptor) { ::close(descriptor); }

// The mappings that a SIGBUS may come from, for the handler below. This is the
// one process-wide record of the file access: a signal handler can be handed
// nothing and may only use what was prepared before it runs, so each live
// mapping's range is kept in fixed storage with a mark that a page of it was
// missing. A mapping claims an entry when it is made and frees it when it is
// unmapped; with every entry taken, a source is read instead of mapped.
struct WatchedMapping {
    std::atomic<bool> taken{false};
    std::atomic<std::uintptr_t> begin{0};  // 0 while the entry is being filled or freed
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
std::array<WatchedMapping, 16> watchedMappings;
struct sigaction previousBusAction {};

// A read past the end of a file that shrank while mapped: the pages from the
// faulting one to the end of the mapping become zero pages, so that the read,
// made again when the handler returns, finds zeros, and the mapping is marked.
// The handler returns to the read, on whichever thread made it; it never
// jumps out. A fault in no watched mapping is no business of this handler: the
// action there before is put back, and the fault, made again, takes it.
void MapZerosOverMissingPages(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (WatchedMapping& watched : watchedMappings) {
        const std::uintptr_t begin = watched.begin.load();
        const std::uintptr_t end = watched.end.load();
        if (begin == 0 || address < begin || address >= end)
            continue;
        const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t page = address & ~(pageSize - 1);
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            watched.faulted.store(true);
            errno = savedErrno;
            return;
        }
    }
    ::sigaction(signal, &previousBusAction, nullptr);
    errno = savedErrno;
}

// Installed with the first mapping and kept: a SIGBUS handler of the
// process's own, made before (a sanitizer's, for example), is what faults
// outside the mappings go to.
bool WatchForMissingPages()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = MapZerosOverMissingPages;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previousBusAction) == 0;
    }();
    return installed;
}

int Watch(const void* mapping, std::size_t size)
{
    if (!WatchForMissingPages())
        return -1;
    for (std::size_t i = 0; i < watchedMappings.size(); ++i) {
        WatchedMapping& watched = watchedMappings[i];
        bool expected = false;
        if (!watched.taken.compare_exchange_strong(expected, true))
            continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(mapping);
        watched.faulted.store(false);
        watched.end.store(begin + size);
        watched.begin.store(begin);
        return static_cast<int>(i);
    }
    return -1;
}

void Unwatch(int record)
{
    WatchedMapping& watched = watchedMappings[static_cast<std::size_t>(record)];
    watched.begin.store(0);
    watched.end.store(0);
    watched.taken.store(false);
}

#endif

}  // namespace

std::filesystem::path PathOf(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::expected<InputFile, FileFault> InputFile::Open(const std::string& path)
{
    std::uint64_t length = 0;
    const int descriptor = OpenForReading(PathOf(path), length);
    if (descriptor < 0)
        return std::unexpected(FileFault::CannotOpen);
    return InputFile(descriptor, length);
}

InputFile::InputFile(InputFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_length(other.m_length)
{
}

InputFile& InputFile::operator=(InputFile&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            CloseFile(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_length = other.m_length;
    }
    return *this;
}

InputFile::~InputFile()
{
    if (m_descriptor >= 0)
        CloseFile(m_descriptor);
}

bool InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes)
{
    return ReadFully(m_descriptor, offset, bytes);
}

std::optional<MappedBytes> MappedBytes::Map(const InputFile& file, std::uint64_t offset, std::uint64_t length)
{
#ifdef _WIN32
    (void)file, (void)offset, (void)length;
    return std::nullopt;
#else
    const auto pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = offset / pageSize * pageSize;
    if (length == 0 || offset + length > file.Length())
        return std::nullopt;
    MappedBytes mapped;
    mapped.m_mappingSize = static_cast<std::size_t>(offset + length - start);
    // Populated at once: every page is read by the passes, and faulting them
    // in one call costs less than one fault a page.
    mapped.m_mapping = ::mmap(nullptr, mapped.m_mappingSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.m_descriptor,
                              static_cast<off_t>(start));
    if (mapped.m_mapping == MAP_FAILED) {
        mapped.m_mapping = nullptr;
        return std::nullopt;
    }
    mapped.m_record = Watch(mapped.m_mapping, mapped.m_mappingSize);
    mapped.m_descriptor = OpenRetryingAfterRelease([&] { return ::fcntl(file.m_descriptor, F_DUPFD_CLOEXEC, 0); });
    if (mapped.m_record < 0 || mapped.m_descriptor < 0)
        return std::nullopt;
    mapped.m_end = offset + length;
    mapped.m_bytes = static_cast<const std::uint8_t*>(mapped.m_mapping) + (offset - start);
    mapped.m_size = static_cast<std::size_t>(length);
    return mapped;
#endif
}

MappedBytes::MappedBytes(MappedBytes&& other) noexcept
    : m_mapping(std::exchange(other.m_mapping, nullptr))
    , m_mappingSize(std::exchange(other.m_mappingSize, 0))
    , m_bytes(std::exchange(other.m_bytes, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_record(std::exchange(other.m_record, -1))
    , m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_end(other.m_end)
{
}

MappedBytes& MappedBytes::operator=(MappedBytes&& other) noexcept
{
    if (this != &other) {
        Unmap();
        m_mapping = std::exchange(other.m_mapping, nullptr);
        m_mappingSize = std::exchange(other.m_mappingSize, 0);
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_record = std::exchange(other.m_record, -1);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_end = other.m_end;
    }
    return *this;
}

MappedBytes::~MappedBytes() { Unmap(); }

bool MappedBytes::ReadWhole() const
{
#ifdef _WIN32
    return true;
#else
    if (m_record < 0)
        return true;
    // A file cut short inside the last page of the bytes gives no fault: the
    // rest of that page reads as zeros. Its length tells.
    struct stat status {};
    return !watchedMappings[static_cast<std::size_t>(m_record)].faulted.load() && ::fstat(m_descriptor, &status) == 0 &&
           static_cast<std::uint64_t>(status.st_size) >= m_end;
#endif
}

void MappedBytes::Unmap()
{
#ifndef _WIN32
    if (m_record >= 0)
        Unwatch(m_record);
    if (m_mapping != nullptr)
        ::munmap(m_mapping, m_mappingSize);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
#endif
    m_mapping = nullptr;
    m_record = -1;
    m_descriptor = -1;
}

}  // namespace pirokel
