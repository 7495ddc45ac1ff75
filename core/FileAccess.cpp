#include "FileAccess.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pirokel {
namespace {

std::FILE* OpenFile(const std::filesystem::path& path)
{
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    // Opened without waiting, so that a named pipe or a device named like a
    // picture cannot hold the conversion up; only a regular file is kept.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status {};
    const int flags = fcntl(descriptor, F_GETFL);
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr)
        close(descriptor);
    return file;
#endif
}

bool IsRegularFile(std::FILE* file)
{
#ifdef _WIN32
    (void)file;
    return true;
#else
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
#endif
}

bool Seek(std::FILE* file, std::uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::int64_t Tell(std::FILE* file)
{
#ifdef _WIN32
    return _ftelli64(file);
#else
    return ftello(file);
#endif
}

}  // namespace

std::filesystem::path PathOf(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::expected<InputFile, FileFault> InputFile::Open(const std::string& path)
{
    std::FILE* file = OpenFile(PathOf(path));
    if (file == nullptr)
        return std::unexpected(FileFault::CannotOpen);
    if (!IsRegularFile(file) || std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return std::unexpected(FileFault::CannotOpen);
    }
    const std::int64_t length = Tell(file);
    if (length < 0) {
        std::fclose(file);
        return std::unexpected(FileFault::ReadFailed);
    }
    return InputFile(file, static_cast<std::uint64_t>(length));
}

InputFile::InputFile(InputFile&& other) noexcept : m_file(other.m_file), m_length(other.m_length)
{
    other.m_file = nullptr;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept
{
    if (this != &other) {
        if (m_file != nullptr)
            std::fclose(m_file);
        m_file = other.m_file;
        m_length = other.m_length;
        other.m_file = nullptr;
    }
    return *this;
}

InputFile::~InputFile()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes)
{
    if (!Seek(m_file, offset))
        return false;
    return std::fread(bytes.data(), 1, bytes.size(), m_file) == bytes.size();
}

}  // namespace pirokel
