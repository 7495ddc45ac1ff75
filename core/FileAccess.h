// Where the conversion core reads the file system: sources are opened for
// reading only, read at offsets, and on Linux the pixels of a canonical source
// are mapped instead of read. Outputs are put in place by FileReplacement.h.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace pirokel {

enum class FileFault { CannotOpen, ReadFailed };

class InputFile {
public:
    static std::expected<InputFile, FileFault> Open(const std::string& path);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    std::uint64_t Length() const { return m_length; }
    // Reads exactly bytes.size() bytes from offset; false when the file ends
    // first or the system reports an error.
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes);

private:
    friend class MappedBytes;
    InputFile(int descriptor, std::uint64_t length) : m_descriptor(descriptor), m_length(length) {}
    int m_descriptor = -1;
    std::uint64_t m_length = 0;
};

// Bytes of a file mapped read-only, where the page cache holds them: no fresh
// memory is touched for them, and they stay readable after the file is
// renamed over or removed. A file that shrinks while mapped does not end the
// process: the pages it no longer has read as zeros from then on (and so does
// the rest of a page it now ends in), and ReadWhole() turns false, so that
// the caller can refuse what it made of them. Linux only: elsewhere Map gives
// nothing and the caller reads instead (a mapped file could not be replaced
// there).
class MappedBytes {
public:
    // bytes offset..offset+length-1 of the file, length > 0; nothing when the
    // system or the platform does not map them.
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

// The path named by the program's UTF-8 text.
std::filesystem::path PathOf(const std::string& text);

}  // namespace pirokel
