// The settings as a run with command-line options sees them: a setting an
// option stands for is answered with the option's value, every other one by
// the settings file. Writes go to the file, so an option never changes it; a
// choice written during the run (the menu) takes the option's place, so that
// what the menu shows is what the next file is converted with.
//
// The driver reads the colour setting twice for each file; both reads are
// answered here, the same way.
#pragma once

#include "shell/program/RunOptions.h"
#include "Settings.h"

#include <vector>

namespace pirokel {

class OverriddenSettings final : public Settings {
public:
    OverriddenSettings(Settings& file, std::vector<SettingOverride> overrides);

    std::string ReadSetting(std::string_view section, std::string_view key) override;
    void WriteSetting(std::string_view section, std::string_view key, std::string_view value) override;

private:
    Settings& m_file;
    std::vector<SettingOverride> m_overrides;
};

}  // namespace pirokel
