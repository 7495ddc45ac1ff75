#include "OutputGuard.h"

#include "core/BitmapFiles.h"
#include "core/FileAccess.h"
#include "core/SourceFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace pirokel {

RunPaths::RunPaths(const std::vector<std::string>& paths)
    : m_given(paths.begin(), paths.end())
{
    for (const std::string& path : paths)
        if (const auto identity = IdentityOf(path))
            m_files.insert(*identity);
}

bool RunPaths::Names(const std::string& path) const
{
    if (m_given.contains(path))
        return true;
    const auto identity = IdentityOf(path);
    return identity && m_files.contains(*identity);
}

namespace {

bool StartsWithBitmapSignature(const std::string& path)
{
    auto file = InputFile::Open(path);
    std::array<std::uint8_t, 2> signature{};
    return file && file->ReadAt(0, signature) && signature == std::array<std::uint8_t, 2>{'B', 'M'};
}

}  // namespace

bool MayWriteAtOutputName(const std::string& outputPath, const RunPaths& runPaths)
{
    // Only a regular file is judged here. A link is replaced, not written
    // through, so nothing of the file it points to is lost; anything else (a
    // folder, a device) the replacement refuses with the write's own line.
    std::error_code error;
    if (std::filesystem::symlink_status(PathOf(outputPath), error).type() != std::filesystem::file_type::regular)
        return true;
    if (runPaths.Names(outputPath))
        return false;
    // One descriptor at a time: the check must not need more than the
    // conversion itself when descriptors are scarce.
    if (!StartsWithBitmapSignature(outputPath))
        return false;
    const auto existing = SourceFile::Open(outputPath);
    const int outputBits = outputPath.ends_with("256.bmp") ? 8 : 4;
    return existing && existing->InfoHeader().biBitCount == outputBits;
}

}  // namespace pirokel
