// The settings store of the Windows program: the settings file beside the
// executable, read and written through the system's profile functions on
// every call, by its path as it is and with values in the ANSI code page. Nothing is cached, so a value written is
// seen by the next read, and so is an edit made to the file by hand.
#pragma once

#include "shell/settings/Settings.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pirokel {

class ProfileSettings final : public Settings {
public:
    // executablePath is asked on every call; tests point it into a temporary directory.
    explicit ProfileSettings(std::function<std::filesystem::path()> executablePath = RunningExecutablePath);

    std::string ReadSetting(std::string_view section, std::string_view key) override;
    void WriteSetting(std::string_view section, std::string_view key, std::string_view value) override;

    // The executable's directory, a backslash unless the directory already
    // ends in one (the root of a drive), its base name and ".ini".
    std::wstring FilePath() const;

private:
    std::function<std::filesystem::path()> m_executablePath;
};

}  // namespace pirokel
