// The settings store as the forms see it, and what its two forms share: the
// Linux program's IniSettings and the Windows program's ProfileSettings.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace pirokel {

class Settings {
public:
    virtual ~Settings() = default;
    // The stored text with blanks trimmed at both ends; empty when the file,
    // the section or the key is missing. Values are cut to 510 bytes.
    virtual std::string ReadSetting(std::string_view section, std::string_view key) = 0;
    // Stores value under key in section. A failed write goes unnoticed.
    virtual void WriteSetting(std::string_view section, std::string_view key, std::string_view value) = 0;
};

// The rules both settings stores share. A value comes through a buffer of 512
// characters of which 511 are offered to the profile read; one of those goes
// to the terminating NUL, so a value longer than 510 comes back cut to its
// first 510.
inline constexpr std::size_t settingBufferLength = 512;
inline constexpr std::size_t settingBufferSizePassed = settingBufferLength - 1;

// text without the spaces (U+0020) at its ends; tabs and other white space stay.
std::string_view TrimSpaces(std::string_view text);

// The path of the running executable, asked of the system on every call.
std::filesystem::path RunningExecutablePath();

}  // namespace pirokel
