// The program's texts are UTF-8; the window functions take UTF-16, and the
// settings file's values are in the system's ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace pirokel {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// Characters the ANSI code page lacks become its default character.
std::string AnsiFromUtf8(std::string_view text);
std::string AnsiFromWide(std::wstring_view text);
std::string Utf8FromAnsi(std::string_view text);
std::wstring WideFromAnsi(std::string_view text);

}  // namespace pirokel
