/*
 * Asks the system which file a path leads to, by a handle opened for the query on Windows and by
 * stat elsewhere, and reduces the answer to two comparable numbers.
 */
#include "FileIdentity.h"

#include "FileAccess.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace pirokel {

std::optional<FileIdentity> IdentityOf(const std::string& path)
{
#ifdef _WIN32
    // Access 0 asks for metadata alone; FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too.
    const HANDLE file = CreateFileW(PathOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    // Two 32-bit halves make one index: high 1 and low 2 give 0x100000002.
    return FileIdentity{information.dwVolumeSerialNumber,
                        static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
#else
    struct stat status {};
    if (::stat(PathOf(path).c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
#endif
}

}  // namespace pirokel
