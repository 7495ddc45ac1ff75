#include "ProfileSettings.h"

#include "TextEncoding.h"

#include "WindowsApi.h"

#include <cstring>
#include <utility>

namespace pirokel {

ProfileSettings::ProfileSettings(std::function<std::filesystem::path()> executablePath)
    : m_executablePath(std::move(executablePath))
{
}

std::wstring ProfileSettings::FilePath() const
{
    const std::filesystem::path executable = m_executablePath();
    if (!executable.has_filename())
        return {};
    std::wstring path = executable.parent_path().wstring();
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    path += executable.stem().wstring();
    path += L".ini";
    return path;
}

std::string ProfileSettings::ReadSetting(std::string_view section, std::string_view key)
{
    const std::wstring file = FilePath();
    // Without a name of the executable there is no settings file: reads give
    // empty values, as for an unreadable file.
    if (file.empty())
        return {};
    const std::string ansiPath = AnsiFromWide(file);
    const std::string ansiSection = AnsiFromUtf8(section);
    const std::string ansiKey = AnsiFromUtf8(key);

    std::string buffer(settingBufferLength, ' ');
    GetPrivateProfileStringA(ansiSection.c_str(), ansiKey.c_str(), nullptr, buffer.data(),
                             static_cast<DWORD>(settingBufferSizePassed), ansiPath.c_str());
    const std::string_view value(buffer.data(), std::strlen(buffer.c_str()));
    return Utf8FromAnsi(TrimSpaces(value));
}

void ProfileSettings::WriteSetting(std::string_view section, std::string_view key, std::string_view value)
{
    const std::wstring file = FilePath();
    if (file.empty())
        return;
    const std::string ansiPath = AnsiFromWide(file);
    // A failed write is lost without notice; the next read finds the old value.
    WritePrivateProfileStringA(AnsiFromUtf8(section).c_str(), AnsiFromUtf8(key).c_str(), AnsiFromUtf8(value).c_str(),
                               ansiPath.c_str());
}

}  // namespace pirokel
