/*
 * Reads and writes single values in a settings file made of [section] headers and key=value lines.
 * A read loads the whole file, splits it into lines, finds the key and cuts the value to the
 * caller's buffer size. A write goes through the lines in the same way, builds the complete new
 * text in memory and hands it over to replace the file. Both look keys up through FindKey, so a
 * write changes the very line a read would return.
 */
#include "IniFile.h"

#include "core/FileReplacement.h"

#include <cstdint>
#include <cstdio>
#include <expected>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

namespace pirokel {
namespace {

namespace fs = std::filesystem;

// One line of the file: its text and the line break that ends it ("\r\n",
// "\n", or nothing for a last line without one). Both point into the file text.
struct Line {
    std::string_view content;
    std::string_view ending;
};

// Content and ending of the lines, joined in order, give back the text exactly: "a=1\r\nb" yields
// "a=1" with "\r\n" and "b" with nothing. Empty text yields no lines, and a final line break adds
// no empty line after it.
std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            lines.push_back({text.substr(start), {}});
            break;
        }
        std::size_t contentEnd = newline;
        // The test against start keeps an empty line from looking at the character before it,
        // which for the first line does not exist.
        if (contentEnd > start && text[contentEnd - 1] == '\r')
            --contentEnd;
        lines.push_back({text.substr(start, contentEnd - start), text.substr(contentEnd, newline + 1 - contentEnd)});
        start = newline + 1;
    }
    return lines;
}

std::string_view TrimBlanks(std::string_view text)
{
    const auto isBlank = [](char character) { return character == ' ' || character == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char LowerAscii(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool EqualIgnoringCase(std::string_view left, std::string_view right)
{
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (LowerAscii(left[i]) != LowerAscii(right[i]))
            return false;
    }
    return true;
}

struct ParsedLine {
    enum class Kind { Other, SectionHeader, KeyValue };
    Kind kind = Kind::Other;
    std::string_view name;
    std::string_view value;
};

ParsedLine ParseLine(std::string_view content)
{
    const std::string_view text = TrimBlanks(content);
    if (text.empty() || text.front() == ';')
        return {};
    if (text.front() == '[') {
        // The name runs to the last "]", so "[a]b]" names "a]b".
        const std::size_t close = text.rfind(']');
        if (close != std::string_view::npos && close > 0)
            return {ParsedLine::Kind::SectionHeader, TrimBlanks(text.substr(1, close - 1)), {}};
    }
    // The first "=" splits, so "a=b=c" is key "a" with value "b=c". A line that opens with "[" but
    // has no "]" also gets here.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return {};
    return {ParsedLine::Kind::KeyValue, TrimBlanks(text.substr(0, equals)), TrimBlanks(text.substr(equals + 1))};
}

// Where a key stands in the lines, or where it would be added. The first
// occurrence of a key in any section of that name counts, as for reads; a new
// key goes after the last key line of the first such section.
struct KeyPlace {
    std::optional<std::size_t> keyLine;
    std::optional<std::size_t> insertAfter;
};

KeyPlace FindKey(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    KeyPlace place;
    bool inMatchingSection = false;
    bool inFirstMatchingSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine line = ParseLine(lines[i].content);
        if (line.kind == ParsedLine::Kind::SectionHeader) {
            inMatchingSection = EqualIgnoringCase(line.name, section);
            // insertAfter is empty only until the first matching header, so a later section of the
            // same name can supply the key but does not move the place for a new one.
            inFirstMatchingSection = inMatchingSection && !place.insertAfter;
            if (inFirstMatchingSection)
                place.insertAfter = i;
        } else if (line.kind == ParsedLine::Kind::KeyValue && inMatchingSection) {
            if (EqualIgnoringCase(line.name, key)) {
                place.keyLine = i;
                return place;
            }
            // With "[a]", "x=1", a blank line and "[b]", a new key for "a" goes right after "x=1",
            // ahead of the blank line.
            if (inFirstMatchingSection)
                place.insertAfter = i;
        }
    }
    return place;
}

std::string TextWithValue(std::string_view text, std::string_view section, std::string_view key,
    std::string_view value)
{
    const std::vector<Line> lines = SplitLines(text);
    // Added lines follow the break of the file's first line; an empty file, or a single line
    // without a break, gets "\n".
    const std::string_view lineBreak = !lines.empty() && !lines.front().ending.empty() ? lines.front().ending : "\n";
    const KeyPlace place = FindKey(lines, section, key);

    std::string result;
    result.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // An empty optional equals no index, so a key that was not found never takes this branch.
        if (i == place.keyLine) {
            // The key keeps its spelling in the file; only its value changes.
            result.append(ParseLine(lines[i].content).name).append("=").append(value).append(lines[i].ending);
            continue;
        }
        result.append(lines[i].content).append(lines[i].ending);
        if (!place.keyLine && i == place.insertAfter) {
            if (lines[i].ending.empty())
                result.append(lineBreak);
            result.append(key).append("=").append(value).append(lineBreak);
        }
    }
    if (!place.keyLine && !place.insertAfter) {
        if (!lines.empty() && lines.back().ending.empty())
            result.append(lineBreak);
        result.append("[").append(section).append("]").append(lineBreak);
        result.append(key).append("=").append(value).append(lineBreak);
    }
    return result;
}

std::FILE* OpenFile(const fs::path& path, const char* mode)
{
#ifdef _WIN32
    const std::string narrow(mode);
    return _wfopen(path.c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

enum class ReadFailure { Missing, Unreadable };

std::expected<std::string, ReadFailure> ReadFileBytes(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found)
        return std::unexpected(ReadFailure::Missing);
    // A failed status query also has a type other than regular and counts as Unreadable, which
    // keeps WriteProfileString from taking an existing file for an empty one.
    if (status.type() != fs::file_type::regular)
        return std::unexpected(ReadFailure::Unreadable);
    // Binary mode hands over "\r\n" unchanged, so that SplitLines can keep each line's own break.
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr)
        return std::unexpected(ReadFailure::Unreadable);
    std::string text;
    char chunk[4096];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, count);
    // fread returns 0 at the end and on an error alike; ferror, asked before the file is closed,
    // tells them apart.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::unexpected(ReadFailure::Unreadable);
    return text;
}

bool HoldsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::string ReadProfileString(const fs::path& file, std::string_view section, std::string_view key,
    std::string_view defaultValue, std::size_t bufferSize)
{
    if (bufferSize == 0)
        return {};
    std::string_view result = defaultValue;
    const auto text = ReadFileBytes(file);
    if (text) {
        const std::vector<Line> lines = SplitLines(*text);
        const KeyPlace place = FindKey(lines, TrimBlanks(section), TrimBlanks(key));
        // A key present with an empty value gives that empty value, not the default.
        if (place.keyLine)
            result = ParseLine(lines[*place.keyLine].content).value;
    }
    // One character of the size is held back, as a terminating null would need: size 4 returns at
    // most 3 characters, of the default too. The copy is made while the file text that result may
    // point into is still alive.
    return std::string(result.substr(0, bufferSize - 1));
}

bool WriteProfileString(const fs::path& file, std::string_view section, std::string_view key,
    std::string_view value)
{
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    // Text that would break the line structure could never be read back as written.
    if (key.empty() || key.find('=') != std::string_view::npos || HoldsLineBreak(section) || HoldsLineBreak(key)
        || HoldsLineBreak(value))
        return false;

    const auto text = ReadFileBytes(file);
    // A missing file is treated as empty text below, but one that exists and cannot be read ends
    // the write, since replacing it would lose its other settings.
    if (!text && text.error() == ReadFailure::Unreadable)
        return false;
    const std::string current = text ? *text : std::string();
    const std::string updated = TextWithValue(current, section, key, value);
    if (text && updated == current)
        return true;
    // The settings file is the only copy of the settings; a link named as the
    // file leads to the file to replace.
    const std::span<const std::uint8_t> pieces[] = {
        {reinterpret_cast<const std::uint8_t*>(updated.data()), updated.size()}};
    return ReplaceFileContent({file, Flush::BeforeRename, SymbolicLinkAtPath::ReplaceItsTarget, {}}, pieces);
}

}  // namespace pirokel
