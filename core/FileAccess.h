// Where the program reads the file system: a file is opened once for reading
// only, and read whole or at offsets, on Linux and on Windows alike. Mapping a
// source's bytes instead of reading them is MappedSource.h; outputs are put in
// place by FileReplacement.h.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace pirokel {

enum class FileFault {
    Missing,     // nothing at the path
    CannotOpen,  // something there that cannot be opened, or is no regular file
    ReadFailed,
};

class InputFile {
public:
    static std::expected<InputFile, FileFault> Open(const std::filesystem::path& path);
    static std::expected<InputFile, FileFault> Open(const std::string& path);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // The length when the file was opened.
    std::uint64_t Length() const { return m_length; }
    // The length now, which another program may have changed since; the
    // length at the open where the system cannot tell.
    std::uint64_t CurrentLength() const;
    // Reads exactly bytes.size() bytes from offset; false when the file ends
    // first or the system reports an error.
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes);
    // Every byte from the start to wherever the file ends now, however it grew
    // or shrank since it was opened.
    std::expected<std::string, FileFault> ReadToEnd();
    // The system's descriptor of the open file, for mapping it.
    int Descriptor() const { return m_descriptor; }
    // Closes the file before the object ends; reads fail after it.
    void Close();

private:
    InputFile(int descriptor, std::uint64_t length) : m_descriptor(descriptor), m_length(length) {}
    int m_descriptor = -1;
    std::uint64_t m_length = 0;
};

// The whole of a small file such as the settings file, in one block sized
// from its length.
std::expected<std::string, FileFault> ReadWholeFile(const std::filesystem::path& path);

// The path named by the program's UTF-8 text.
std::filesystem::path PathOf(const std::string& text);

}  // namespace pirokel
