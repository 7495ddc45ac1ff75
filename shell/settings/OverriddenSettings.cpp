/*
 * Searches the run's option list from its end before asking the settings file, and shrinks that
 * list on a write, so the order of reads and writes matters.
 */
#include "OverriddenSettings.h"

#include <algorithm>
#include <utility>

namespace pirokel {

OverriddenSettings::OverriddenSettings(Settings& file, std::vector<SettingOverride> overrides)
    : m_file(file)
    , m_overrides(std::move(overrides))
{
}

std::string OverriddenSettings::ReadSetting(std::string_view section, std::string_view key)
{
    // The last option given for a key wins.
    for (auto it = m_overrides.rbegin(); it != m_overrides.rend(); ++it)
        if (it->section == section && it->key == key)
            return it->value;
    return m_file.ReadSetting(section, key);
}

void OverriddenSettings::WriteSetting(std::string_view section, std::string_view key, std::string_view value)
{
    // Every entry for the key goes, not only the last: an earlier duplicate left behind would
    // answer the next read in place of the written value.
    std::erase_if(m_overrides, [&](const SettingOverride& entry) { return entry.section == section && entry.key == key; });
    m_file.WriteSetting(section, key, value);
}

}  // namespace pirokel
