/*
 * Converts text between encodings with UTF-16 as the hub: two helpers go to and from it for a
 * given code page, and the public functions choose the pages or chain both. Empty input and a
 * failed measurement both give an empty string.
 */
#include "TextEncoding.h"

#include "WindowsApi.h"

#include <limits>

namespace pirokel {
namespace {

int LengthOf(std::size_t size)
{
    // The system calls take an int length, so longer text is cut at its maximum rather than
    // turning negative.
    return size > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int>(size);
}

std::wstring WideFrom(UINT codePage, std::string_view text)
{
    if (text.empty())
        return {};
    // This first call only measures. With an explicit length the text needs no terminator, and
    // none is counted or written; the second call must get the same arguments to fit the buffer.
    const int length = MultiByteToWideChar(codePage, 0, text.data(), LengthOf(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), LengthOf(text.size()), wide.data(), length);
    return wide;
}

std::string NarrowFrom(UINT codePage, std::wstring_view text)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(codePage, 0, text.data(), LengthOf(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), LengthOf(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text)
{
    return WideFrom(CP_UTF8, text);
}

std::string Utf8FromWide(std::wstring_view text)
{
    return NarrowFrom(CP_UTF8, text);
}

std::string AnsiFromUtf8(std::string_view text)
{
    // Lengths may change at each step: a two-byte UTF-8 letter becomes one UTF-16 unit.
    return NarrowFrom(CP_ACP, WideFrom(CP_UTF8, text));
}

std::string AnsiFromWide(std::wstring_view text)
{
    return NarrowFrom(CP_ACP, text);
}

std::string Utf8FromAnsi(std::string_view text)
{
    return NarrowFrom(CP_UTF8, WideFrom(CP_ACP, text));
}

std::wstring WideFromAnsi(std::string_view text)
{
    return WideFrom(CP_ACP, text);
}

}  // namespace pirokel
