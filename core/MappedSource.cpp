#include "MappedSource.h"

#include "ReplacedFileRelease.h"

#include <utility>

#ifndef _WIN32
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pirokel {
namespace {

#ifndef _WIN32

// The mappings that a SIGBUS may come from, for the handler below. This is the
// one process-wide record of the mapped sources: a signal handler can be handed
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
// Set once by the install, before any mapping is made, and only read after.
struct sigaction previousBusAction {};
std::uintptr_t pageSize = 0;
std::atomic<bool> guardInstalled{false};

// A fault outside every mapping is no business of this handler. A handler of
// the process's own made before it is given the fault, as if it had been
// called in its place, and this one stays for the next fault. Otherwise the
// fault is one the process does not survive: the default action is put back
// and the signal raised again, so the process ends as it would have without
// this handler (with a core dump where those are made). The raised signal
// waits until this handler returns, and a fault that was real is made again
// and ends the process the same way.
void PassOnForeignFault(int signal, siginfo_t* info, void* context)
{
    if ((previousBusAction.sa_flags & SA_SIGINFO) != 0 && previousBusAction.sa_sigaction != nullptr) {
        previousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if ((previousBusAction.sa_flags & SA_SIGINFO) == 0 && previousBusAction.sa_handler != SIG_DFL &&
        previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
        return;
    }
    // A SIGBUS sent by another process, with the signal ignored before:
    // ignored still. One the system raised for a fault cannot be ignored.
    if ((previousBusAction.sa_flags & SA_SIGINFO) == 0 && previousBusAction.sa_handler == SIG_IGN && info->si_code <= 0)
        return;
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    ::raise(signal);
}

// A read past the end of a file that shrank while mapped: the pages from the
// faulting one to the end of the mapping become zero pages, so that the read,
// made again when the handler returns, finds zeros, and the mapping is marked.
// The handler returns to the read, on whichever thread made it; it never
// jumps out.
void MapZerosOverMissingPages(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (WatchedMapping& watched : watchedMappings) {
        const std::uintptr_t begin = watched.begin.load();
        const std::uintptr_t end = watched.end.load();
        if (begin == 0 || address < begin || address >= end)
            continue;
        const std::uintptr_t page = address & ~(pageSize - 1);
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            watched.faulted.store(true);
            errno = savedErrno;
            return;
        }
    }
    PassOnForeignFault(signal, info, context);
    errno = savedErrno;
}

int Watch(const void* mapping, std::size_t size)
{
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

bool InstallMappedSourceGuard()
{
#ifdef _WIN32
    return false;
#else
    static const bool installed = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        if (size <= 0)
            return false;
        pageSize = static_cast<std::uintptr_t>(size);
        struct sigaction action {};
        action.sa_sigaction = MapZerosOverMissingPages;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGBUS, &action, &previousBusAction) != 0)
            return false;
        guardInstalled.store(true);
        return true;
    }();
    return installed;
#endif
}

std::optional<MappedBytes> MappedBytes::Map(const InputFile& file, std::uint64_t offset, std::uint64_t length)
{
#ifdef _WIN32
    (void)file, (void)offset, (void)length;
    return std::nullopt;
#else
    // The length now, not at the open: a file cut short since is read, and
    // the read fails at once.
    struct stat status {};
    if (!guardInstalled.load() || length == 0 || ::fstat(file.Descriptor(), &status) != 0 ||
        offset + length > static_cast<std::uint64_t>(status.st_size))
        return std::nullopt;
    const std::uint64_t start = offset / pageSize * pageSize;
    MappedBytes mapped;
    mapped.m_mappingSize = static_cast<std::size_t>(offset + length - start);
    // Not populated at once: the passes' first walk faults the pages in,
    // each row band its own, side by side, where one call would map them all
    // on one thread before any pass could start.
    mapped.m_mapping = ::mmap(nullptr, mapped.m_mappingSize, PROT_READ, MAP_PRIVATE, file.Descriptor(),
                              static_cast<off_t>(start));
    if (mapped.m_mapping == MAP_FAILED) {
        mapped.m_mapping = nullptr;
        return std::nullopt;
    }
    mapped.m_record = Watch(mapped.m_mapping, mapped.m_mappingSize);
    mapped.m_descriptor = OpenRetryingAfterRelease([&] { return ::fcntl(file.Descriptor(), F_DUPFD_CLOEXEC, 0); });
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
