#include "IniSettings.h"

#include "IniFile.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace pirokel {

std::filesystem::path InstalledProgramFolder()
{
#ifdef PIROKEL_INSTALLED_BINDIR
    return PIROKEL_INSTALLED_BINDIR;
#else
    return {};
#endif
}

namespace {

std::filesystem::path AbsolutePathIn(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || !std::filesystem::path(value).is_absolute())
        return {};
    return value;
}

// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config, where ~
// is $HOME or, without it, the home folder of the user's account.
std::filesystem::path ConfigurationFolder()
{
    if (std::filesystem::path folder = AbsolutePathIn("XDG_CONFIG_HOME"); !folder.empty())
        return folder;
    std::filesystem::path home = AbsolutePathIn("HOME");
    // getpwuid's record is shared, but only the program's one thread calls
    // the settings store.
    if (const passwd* account = home.empty() ? getpwuid(getuid()) : nullptr; account && account->pw_dir)
        home = account->pw_dir;
    return home.is_absolute() ? home / ".config" : std::filesystem::path();
}

// Makes folder and the missing folders above it, each for its owner alone, as
// configuration folders are made; folders already there keep their modes.
void MakeFolders(const std::filesystem::path& folder)
{
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return;
    MakeFolders(folder.parent_path());
    if (std::filesystem::create_directory(folder, error))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
}

}  // namespace

SettingsFile SettingsFileOf(const std::filesystem::path& executable, const std::filesystem::path& installedFolder)
{
    // Without a name of the executable there is no settings file: reads give
    // empty values and writes are lost, as for an unreadable file.
    if (!executable.has_filename())
        return {};
    // The installed copy's folder belongs to the system, where its users'
    // writes would fail; each user keeps the settings in a file of their own.
    std::error_code error;
    if (!installedFolder.empty() && std::filesystem::equivalent(executable.parent_path(), installedFolder, error)) {
        const std::filesystem::path folder = ConfigurationFolder();
        return {folder.empty() ? folder : folder / "pirokel" / "pirokel.ini", true};
    }
    std::filesystem::path name = executable.stem();
    name += ".ini";
    // operator/ adds a separator only where the directory does not end in one,
    // so an executable in the root directory gives "/pirokel.ini".
    return {executable.parent_path() / name, false};
}

IniSettings::IniSettings(std::function<std::filesystem::path()> executablePath, std::filesystem::path installedFolder)
    : m_executablePath(std::move(executablePath)), m_installedFolder(std::move(installedFolder))
{
}

std::filesystem::path IniSettings::FilePath() const
{
    return SettingsFileOf(m_executablePath(), m_installedFolder).path;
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
    const SettingsFile file = SettingsFileOf(m_executablePath(), m_installedFolder);
    if (file.path.empty())
        return;
    if (file.perUser)
        MakeFolders(file.path.parent_path());
    // A failed write is lost without notice; the next read finds the old value.
    WriteProfileString(file.path, section, key, value);
}

}  // namespace pirokel
