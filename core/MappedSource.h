// A source's bytes mapped read-only instead of read, where the page cache
// holds them: no fresh memory is touched for them, and they stay readable
// after the file is renamed over or removed. A file that shrinks while mapped
// does not end the process: the pages it no longer has read as zeros from then
// on (and so does the rest of a page it now ends in), and ReadWhole() turns
// false, so that the caller can refuse what it made of them.
//
// That takes a SIGBUS handler, which is the program's decision, not the
// library's: mapping works only after main has called
// InstallMappedSourceGuard(); before, and on Windows (where a mapped file
// could not be replaced), Map gives nothing and the caller reads instead.
#pragma once

#include "FileAccess.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pirokel {

// Installs the SIGBUS handler that mapped sources need, once for the process;
// false where it cannot be installed (and on Windows), and sources are then
// read. A handler installed before it (a sanitizer's, for example) keeps the
// faults outside the mappings.
bool InstallMappedSourceGuard();

class MappedBytes {
public:
    // bytes offset..offset+length-1 of the file, length > 0; nothing when the
    // guard is not installed or the system does not map them.
    static std::optional<MappedBytes> Map(const InputFile& file, std::uint64_t offset, std::uint64_t length);
    MappedBytes(MappedBytes&& other) noexcept;
    MappedBytes& operator=(MappedBytes&& other) noexcept;
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;
    ~MappedBytes();

    const std::uint8_t* data() const { return m_bytes; }
    std::size_t size() const { return m_size; }
    // No byte was missing when read, and the file still holds them all.
    bool ReadWhole() const;

private:
    MappedBytes() = default;
    void Unmap();
    void* m_mapping = nullptr;  // from the page boundary at or before the first byte
    std::size_t m_mappingSize = 0;
    const std::uint8_t* m_bytes = nullptr;
    std::size_t m_size = 0;
    int m_record = -1;      // the entry of the fault record that watches this mapping
    int m_descriptor = -1;  // the file, kept open to see whether it still holds the bytes
    std::uint64_t m_end = 0;  // where the bytes end in the file
};

}  // namespace pirokel
