#include "PixelBuffer.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace pirokel {
namespace {

// A large buffer asks for the system's large pages: a picture's rows are
// written once from end to end, and a page of 2 MiB costs one fault where
// pages of 4 KiB cost five hundred. Only a hint; nothing changes without it.
void AdviseLargePages([[maybe_unused]] std::uint8_t* bytes, [[maybe_unused]] std::size_t size)
{
#ifdef __linux__
    constexpr std::size_t largeBuffer = std::size_t{4} << 20;
    if (size < largeBuffer)
        return;
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(bytes) + pageSize - 1) / pageSize * pageSize;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(bytes) + size) / pageSize * pageSize;
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

void PixelBuffer::Release()
{
    m_mapped.reset();
    m_bytes.reset();
    m_size = 0;
    m_capacity = 0;
}

void PixelBuffer::AssignMapped(MappedBytes mapped)
{
    Release();
    // Read before the move, after which mapped may no longer give its size.
    m_size = mapped.size();
    m_mapped = std::move(mapped);
}

bool PixelBuffer::Reuse(std::size_t size)
{
    m_mapped.reset();
    // With a capacity of 100, sizes 50 to 100 keep the allocation; 49 and 101 do not.
    if (m_bytes == nullptr || size > m_capacity || size < m_capacity / 2)
        return false;
    m_size = size;
    return true;
}

void PixelBuffer::AssignZeroed(std::size_t size)
{
    if (Reuse(size)) {
        std::memset(m_bytes.get(), 0, size);
        return;
    }
    Release();
    if (size == 0)
        return;
    auto* bytes = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (bytes == nullptr)
        throw std::bad_alloc();
    AdviseLargePages(bytes, size);
    m_bytes.reset(bytes);
    m_size = m_capacity = size;
}

void PixelBuffer::AssignForOverwrite(std::size_t size)
{
    if (Reuse(size))
        return;
    Release();
    if (size == 0)
        return;
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(size));
    if (bytes == nullptr)
        throw std::bad_alloc();
    AdviseLargePages(bytes, size);
    m_bytes.reset(bytes);
    m_size = m_capacity = size;
}

}  // namespace pirokel
