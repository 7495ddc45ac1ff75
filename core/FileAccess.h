// The one place where the conversion core touches the file system: sources are
// opened for reading only, and outputs are written whole under a temporary
// name beside their final path and then renamed into place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <span>
#include <string>

namespace pirokel {

enum class FileFault { CannotOpen, ReadFailed, WriteFailed };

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
    InputFile(std::FILE* file, std::uint64_t length) : m_file(file), m_length(length) {}
    std::FILE* m_file = nullptr;
    std::uint64_t m_length = 0;
};

// Writes the pieces one after the other as the complete new content of path.
// Nothing is left behind on failure: neither a partial file at path nor the
// temporary file.
std::expected<void, FileFault> ReplaceFileContent(const std::string& path,
                                                  std::span<const std::span<const std::uint8_t>> pieces);

}  // namespace pirokel
