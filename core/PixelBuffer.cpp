#include "PixelBuffer.h"

#include <new>

namespace pirokel {

void PixelBuffer::Release()
{
    m_bytes.reset();
    m_size = 0;
}

void PixelBuffer::AssignZeroed(std::size_t size)
{
    Release();
    if (size == 0)
        return;
    auto* bytes = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (bytes == nullptr)
        throw std::bad_alloc();
    m_bytes.reset(bytes);
    m_size = size;
}

void PixelBuffer::AssignForOverwrite(std::size_t size)
{
    Release();
    if (size == 0)
        return;
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(size));
    if (bytes == nullptr)
        throw std::bad_alloc();
    m_bytes.reset(bytes);
    m_size = size;
}

}  // namespace pirokel
