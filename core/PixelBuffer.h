// A byte buffer for whole images. Unlike std::vector it can be sized without
// touching its bytes: a fresh zeroed buffer comes from calloc, whose large
// blocks are untouched zero pages, and a buffer that is about to be filled
// completely is not zeroed first. A buffer whose allocation already fits the
// new size keeps it, since fresh memory is costly to map in. A source's
// buffer may instead be a view of the file's mapped bytes, which is read and
// never written.
#pragma once

#include "MappedSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

namespace pirokel {

class PixelBuffer {
public:
    // Fresh size, every byte zero.
    void AssignZeroed(std::size_t size);
    // Fresh size whose bytes the caller overwrites in full before reading.
    void AssignForOverwrite(std::size_t size);
    // The mapped bytes, read only, held until the buffer is given a fresh
    // size or released; the allocation the buffer held is freed.
    void AssignMapped(MappedBytes mapped);
    void Release();

    // Every byte was there to be read: false only for a view of mapped bytes
    // whose file shrank under it (the bytes it lost read as zeros).
    bool ReadWhole() const { return !m_mapped || m_mapped->ReadWhole(); }
    bool IsMapped() const { return m_mapped.has_value(); }

    // Reading: the owned bytes or the mapped view alike.
    const std::uint8_t* data() const { return m_mapped ? m_mapped->data() : m_bytes.get(); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::uint8_t operator[](std::size_t index) const { return data()[index]; }
    std::span<const std::uint8_t> bytes() const { return {data(), m_size}; }

    // Writing: only a buffer of its own, never the view of a mapped file,
    // whose pages are read-only. A view holds no bytes of its own, so these
    // are null and empty for it.
    std::uint8_t* WritableData() { return m_bytes.get(); }
    std::span<std::uint8_t> WritableBytes() { return {m_bytes.get(), m_bytes ? m_size : 0}; }

private:
    // Keeps the allocation when it fits and the new size is not much smaller.
    bool Reuse(std::size_t size);

    struct FreeBytes {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t[], FreeBytes> m_bytes;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::optional<MappedBytes> m_mapped;
};

}  // namespace pirokel
