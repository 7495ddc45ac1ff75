// Where the conversion core reads the file system: sources are opened for
// reading only. Outputs are put in place by FileReplacement.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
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
    InputFile(std::FILE* file, std::uint64_t length) : m_file(file), m_length(length) {}
    std::FILE* m_file = nullptr;
    std::uint64_t m_length = 0;
};

// The path named by the program's UTF-8 text.
std::filesystem::path PathOf(const std::string& text);

}  // namespace pirokel
