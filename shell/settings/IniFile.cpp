#include "IniFile.h"

#include "core/FileAccess.h"
#include "core/FileReplacement.h"

#include <cerrno>
#include <cstdint>
#include <expected>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>


namespace pirokel {
namespace {

namespace fs = std::filesystem;

// One line of the file: where it starts, its text, and the line break that
// ends it ("\r\n", "\n", or nothing for a last line without one). The views
// point into the file text.
struct Line {
    std::size_t start = 0;
    std::string_view content;
    std::string_view ending;
    std::size_t End() const { return start + content.size() + ending.size(); }
};

// Where the first line begins: after a UTF-8 byte-order mark, which names
// the text's encoding and is no part of the line. Writes keep it in front.
std::size_t FirstLineStart(std::string_view text)
{
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    return text.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
}

// The line of text that begins at start.
Line LineAt(std::string_view text, std::size_t start)
{
    const std::size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos)
        return {start, text.substr(start), {}};
    std::size_t contentEnd = newline;
    if (contentEnd > start && text[contentEnd - 1] == '\r')
        --contentEnd;
    return {start, text.substr(start, contentEnd - start), text.substr(contentEnd, newline + 1 - contentEnd)};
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

// A value in one pair of double or single quotes reads without them, as the
// profile functions read it.
std::string_view WithoutQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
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
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return {};
    return {ParsedLine::Kind::KeyValue, TrimBlanks(text.substr(0, equals)), TrimBlanks(text.substr(equals + 1))};
}

// Where a key stands in the text, or where it would be added. The first
// occurrence of a key in any section of that name counts, as for reads; a new
// key goes after the last key line of the first such section. One pass over
// the text, which is not copied.
struct KeyPlace {
    std::optional<Line> keyLine;
    std::optional<Line> insertAfter;
};

// The start of the first line at or after lineStart whose first character
// after blanks is "[", so that it may be a section header; the end of the
// text when there is none.
std::size_t NextHeaderCandidate(std::string_view text, std::size_t lineStart)
{
    for (std::size_t bracket = text.find('[', lineStart); bracket != std::string_view::npos;
         bracket = text.find('[', bracket + 1)) {
        std::size_t start = bracket;
        while (start > lineStart && (text[start - 1] == ' ' || text[start - 1] == '\t'))
            --start;
        if (start == lineStart || text[start - 1] == '\n')
            return start;
    }
    return text.size();
}

KeyPlace FindKey(std::string_view text, std::string_view section, std::string_view key)
{
    KeyPlace place;
    bool inMatchingSection = false;
    bool inFirstMatchingSection = false;
    for (std::size_t start = FirstLineStart(text); start < text.size();) {
        // Outside a section of that name only a header changes anything, so
        // the lines in between are passed over at the speed of a search.
        if (!inMatchingSection && (start = NextHeaderCandidate(text, start)) == text.size())
            break;
        // An empty line holds nothing; a file may hold millions of them.
        if (text[start] == '\n') {
            ++start;
            continue;
        }
        const Line line = LineAt(text, start);
        start = line.End();
        const ParsedLine parsed = ParseLine(line.content);
        if (parsed.kind == ParsedLine::Kind::SectionHeader) {
            inMatchingSection = EqualIgnoringCase(parsed.name, section);
            inFirstMatchingSection = inMatchingSection && !place.insertAfter;
            if (inFirstMatchingSection)
                place.insertAfter = line;
        } else if (parsed.kind == ParsedLine::Kind::KeyValue && inMatchingSection) {
            if (EqualIgnoringCase(parsed.name, key)) {
                place.keyLine = line;
                return place;
            }
            if (inFirstMatchingSection)
                place.insertAfter = line;
        }
    }
    return place;
}

// The text with key set to value, everything else kept byte for byte.
std::string TextWithValue(std::string_view text, std::string_view section, std::string_view key,
    std::string_view value)
{
    const std::size_t firstLineStart = FirstLineStart(text);
    const Line firstLine = LineAt(text, firstLineStart);
    const std::string_view lineBreak = !firstLine.ending.empty() ? firstLine.ending : "\n";
    const KeyPlace place = FindKey(text, section, key);

    std::string result;
    result.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (place.keyLine) {
        // The key keeps its spelling in the file; only its value changes.
        const Line& line = *place.keyLine;
        result.append(text.substr(0, line.start)).append(ParseLine(line.content).name).append("=").append(value);
        result.append(text.substr(line.start + line.content.size()));
    } else if (place.insertAfter) {
        const Line& line = *place.insertAfter;
        result.append(text.substr(0, line.End()));
        if (line.ending.empty())
            result.append(lineBreak);
        result.append(key).append("=").append(value).append(lineBreak).append(text.substr(line.End()));
    } else {
        result.append(text);
        if (text.size() > firstLineStart && text.back() != '\n')
            result.append(lineBreak);
        result.append("[").append(section).append("]").append(lineBreak);
        result.append(key).append("=").append(value).append(lineBreak);
    }
    return result;
}

enum class ReadFailure { Missing, Unreadable };

// The whole file, read through the program's one file-reading room: opened
// without waiting, so that a pipe named like the file cannot hold the program
// up, refused when it is not a regular file, and read into one block sized
// from its length (a file that grows while it is read is still read to its
// end). A settings file is read for every file converted, and each call to
// the system costs more than reading it.
std::expected<std::string, ReadFailure> ReadFileBytes(const fs::path& path)
{
    auto text = ReadWholeFile(path);
    if (!text)
        return std::unexpected(text.error() == FileFault::Missing ? ReadFailure::Missing : ReadFailure::Unreadable);
    return std::move(*text);
}

bool HoldsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Where a write of the settings goes when the file is a symbolic link whose
// target is not there yet, as a link set up before the first start leaves it:
// that target, made as an editor saving through the link makes it. Only links
// of the user running the program or of the superuser are followed so: a
// link of another user could have the file made wherever that user chose,
// with this user's rights. Anything else goes on as the path itself.
fs::path MissingTargetToMake(const fs::path& file)
{
    fs::path path = file;
    for (int links = 0; links < 40; ++links) {  // the system's own limit on a chain of links
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0)
            return errno == ENOENT ? path : file;
        if (!S_ISLNK(status.st_mode) || (status.st_uid != ::geteuid() && status.st_uid != 0))
            return file;
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return file;
        path = path.parent_path() / target;  // an absolute target replaces the folder
    }
    return file;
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
        const KeyPlace place = FindKey(*text, TrimBlanks(section), TrimBlanks(key));
        if (place.keyLine)
            result = WithoutQuotes(ParseLine(place.keyLine->content).value);
    }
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
    if (!text && text.error() == ReadFailure::Unreadable)
        return false;
    const std::string_view current = text ? std::string_view(*text) : std::string_view();
    try {
        const std::string updated = TextWithValue(current, section, key, value);
        if (text && updated == current)
            return true;
        // The settings file is the only copy of the settings; a link named as
        // the file leads to the file to replace.
        const std::span<const std::uint8_t> pieces[] = {
            {reinterpret_cast<const std::uint8_t*>(updated.data()), updated.size()}};
        const fs::path destination = text ? file : MissingTargetToMake(file);
        return !ReplaceFileContent({destination, Flush::BeforeRename, SymbolicLinkAtPath::ReplaceItsTarget, {}}, pieces);
    } catch (const std::bad_alloc&) {
        // No room for the new text: the file stays as it was.
        return false;
    }
}

}  // namespace pirokel
