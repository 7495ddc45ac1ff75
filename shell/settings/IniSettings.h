// The Linux program's settings file: beside the executable, its base name with
// ".ini", in its directory; for a copy run from the folder it is installed in,
// one file per user in the user's configuration folder. The path is rebuilt
// on every call and nothing is cached, so a value written is seen by the next
// read, and so is an edit made by hand while the program runs.
#pragma once

#include "Settings.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pirokel {

// The folder an installed copy of the program runs from, fixed by the build
// (the installation's bin folder); empty for a build that installs none.
std::filesystem::path InstalledProgramFolder();

struct SettingsFile {
    std::filesystem::path path;  // empty: there is none, reads give empty values and writes are lost
    bool perUser = false;        // in the user's configuration folder, made by the first write
};

// The settings file of the executable at executable. A copy run from anywhere
// keeps it beside itself. A copy run from installedFolder, which its users may
// not write, keeps one per user: pirokel/pirokel.ini in $XDG_CONFIG_HOME, or
// in ~/.config when that variable is unset or not absolute.
SettingsFile SettingsFileOf(const std::filesystem::path& executable, const std::filesystem::path& installedFolder);

class IniSettings final : public Settings {
public:
    // executablePath is asked on every call; tests point it, and the
    // installation's folder, into a temporary directory.
    explicit IniSettings(std::function<std::filesystem::path()> executablePath = RunningExecutablePath,
        std::filesystem::path installedFolder = InstalledProgramFolder());

    std::string ReadSetting(std::string_view section, std::string_view key) override;
    void WriteSetting(std::string_view section, std::string_view key, std::string_view value) override;

    // The settings file's path for the current executable path.
    std::filesystem::path FilePath() const;

private:
    std::function<std::filesystem::path()> m_executablePath;
    std::filesystem::path m_installedFolder;
};

}  // namespace pirokel
