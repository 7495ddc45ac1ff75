#include "FileAccess.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#define PIROKEL_GETPID _getpid
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define PIROKEL_GETPID getpid
#endif

namespace pirokel {
namespace {

std::filesystem::path PathOf(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::FILE* OpenFile(const std::filesystem::path& path, bool forWriting)
{
#ifdef _WIN32
    if (!forWriting)
        return _wfopen(path.c_str(), L"rb");
    // Not every Windows C library knows the "x" of the mode; _O_EXCL does the same.
    const int descriptor = _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0)
        return nullptr;
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr)
        _close(descriptor);
    return file;
#else
    if (forWriting)
        return std::fopen(path.c_str(), "wbx");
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

// A name beside the target that no other writer of this process or another
// one uses; the file is created exclusively, so an existing file is never hit.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target)
{
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = target;
    temporary += ".pirokel-" + std::to_string(PIROKEL_GETPID()) + "-" + std::to_string(counter++) + ".tmp";
    return temporary;
}

}  // namespace

std::expected<InputFile, FileFault> InputFile::Open(const std::string& path)
{
    std::FILE* file = OpenFile(PathOf(path), false);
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

std::expected<void, FileFault> ReplaceFileContent(const std::string& path,
                                                  std::span<const std::span<const std::uint8_t>> pieces)
{
    const std::filesystem::path target = PathOf(path);
    const std::filesystem::path temporary = TemporaryPathBeside(target);
    std::FILE* file = OpenFile(temporary, true);
    if (file == nullptr)
        return std::unexpected(FileFault::WriteFailed);

    bool written = true;
    for (std::span<const std::uint8_t> piece : pieces)
        written = written && std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
    written = (std::fflush(file) == 0) && written;
    written = (std::fclose(file) == 0) && written;

    std::error_code error;
    if (written)
        std::filesystem::rename(temporary, target, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return std::unexpected(FileFault::WriteFailed);
    }
    return {};
}

}  // namespace pirokel
