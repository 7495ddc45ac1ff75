/*
 * Finds the end of the program's path, skips one separator and returns the rest as a view into the
 * caller's string, which must outlive the result.
 */
#include "ArgumentText.h"

namespace pirokel {

std::optional<std::wstring_view> ArgumentText(std::wstring_view commandLine)
{
    std::size_t end = 0;
    if (!commandLine.empty() && commandLine.front() == L'"') {
        const std::size_t closing = commandLine.find(L'"', 1);
        // With "a b" c the closing quote is at 4, so end is 5; an unclosed quote takes the whole
        // line.
        end = closing == std::wstring_view::npos ? commandLine.size() : closing + 1;
    } else {
        end = commandLine.find_first_of(L" \t");
        if (end == std::wstring_view::npos)
            end = commandLine.size();
    }
    if (end < commandLine.size() && (commandLine[end] == L' ' || commandLine[end] == L'\t'))
        ++end;
    if (end >= commandLine.size())
        return std::nullopt;
    return commandLine.substr(end);
}

}  // namespace pirokel
