#include "ProfileSettings.h"

#include "TextEncoding.h"

#include "WindowsApi.h"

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

namespace {

// The settings keep the meaning the code page gives their bytes, as in files
// written by earlier versions and read by other tools: a value goes to the
// file through the code page, so a character it lacks is stored as the code
// page's nearest one, and comes back through it.
std::wstring InCodePage(std::string_view text)
{
    return WideFromAnsi(AnsiFromUtf8(text));
}

// The first bytes of an ANSI text that fit in limit without cutting a
// character of two bytes in half.
std::string_view CutToBytes(std::string_view text, std::size_t limit)
{
    std::size_t kept = 0;
    while (kept < text.size()) {
        const std::size_t length = IsDBCSLeadByte(static_cast<BYTE>(text[kept])) ? 2 : 1;
        if (kept + length > limit)
            break;
        kept += length;
    }
    return text.substr(0, kept);
}

}  // namespace

std::string ProfileSettings::ReadSetting(std::string_view section, std::string_view key)
{
    const std::wstring file = FilePath();
    // Without a name of the executable there is no settings file: reads give
    // empty values, as for an unreadable file.
    if (file.empty())
        return {};
    // The path goes to the wide profile functions as it is: through the code
    // page a folder named Pé would read Pe's file, and one named Y¥Z the file
    // of Z in Y. The value is cut to 510 bytes of the code page, as the ANSI
    // read cuts it: the wide buffer holds that many characters and more.
    std::wstring buffer(2 * settingBufferLength, L' ');
    GetPrivateProfileStringW(InCodePage(section).c_str(), InCodePage(key).c_str(), nullptr, buffer.data(),
                             static_cast<DWORD>(buffer.size()), file.c_str());
    const std::string value = AnsiFromWide(std::wstring_view(buffer.c_str()));
    return Utf8FromAnsi(TrimSpaces(CutToBytes(value, settingBufferSizePassed - 1)));
}

void ProfileSettings::WriteSetting(std::string_view section, std::string_view key, std::string_view value)
{
    const std::wstring file = FilePath();
    if (file.empty())
        return;
    // A failed write is lost without notice; the next read finds the old value.
    WritePrivateProfileStringW(InCodePage(section).c_str(), InCodePage(key).c_str(), InCodePage(value).c_str(), file.c_str());
}

}  // namespace pirokel
