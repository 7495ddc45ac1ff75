/*
 * Switches a buffer between owning an allocation and viewing mapped bytes; both sizing methods try
 * the held allocation before getting another.
 */
#include "PixelBuffer.h"

#include <cstring>
#include <new>
#include <utility>

namespace pirokel {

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
    // Freed first, so old and new blocks never coexist and a bad_alloc leaves the buffer empty.
    Release();
    if (size == 0)
        return;
    auto* bytes = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (bytes == nullptr)
        throw std::bad_alloc();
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
    m_bytes.reset(bytes);
    m_size = m_capacity = size;
}

}  // namespace pirokel
