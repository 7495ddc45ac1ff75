#include "Settings.h"

#include "IniFile.h"

#include <algorithm>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
// windows.h has a macro of this name for its own profile function.
#undef WriteProfileString
#endif

namespace pirokel {

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::filesystem::path RunningExecutablePath()
{
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= 32768)  // the longest path Windows has
            return {};
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
#endif
}

IniSettings::IniSettings(std::function<std::filesystem::path()> executablePath)
    : m_executablePath(std::move(executablePath))
{
}

std::filesystem::path IniSettings::FilePath() const
{
    const std::filesystem::path executable = m_executablePath();
    // Without a name of the executable there is no settings file: reads give
    // empty values and writes are lost, as for an unreadable file.
    if (!executable.has_filename())
        return {};
    std::filesystem::path name = executable.stem();
    name += ".ini";
    // operator/ adds a separator only where the directory does not end in one,
    // so an executable in the root directory gives "/pirokel.ini".
    return executable.parent_path() / name;
}

std::string IniSettings::ReadSetting(std::string_view section, std::string_view key)
{
    const std::filesystem::path file = FilePath();
    if (file.empty())
        return {};
    const std::string value = ReadProfileString(file, section, key, {}, settingBufferSizePassed);
    // A NUL byte in the file ends the value, as it ends the text of a C buffer.
    const std::string_view text(value.data(), std::min(value.find('\0'), value.size()));
    return std::string(TrimSpaces(text));
}

void IniSettings::WriteSetting(std::string_view section, std::string_view key, std::string_view value)
{
    const std::filesystem::path file = FilePath();
    if (file.empty())
        return;
    // A failed write is lost without notice; the next read finds the old value.
    WriteProfileString(file, section, key, value);
}

}  // namespace pirokel
