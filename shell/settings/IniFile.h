// A small INI file layer that reads and writes keys the way the Windows
// profile functions do, on a file named by the caller.
//
// The file is text of lines: "[Section]" headers and "key=value" lines below
// them. Section and key names match without regard to ASCII case, and blanks
// (spaces and tabs) around names and values do not count; a value in one pair
// of double or single quotes reads without them. Lines starting with ";" are
// comments; lines that are neither header nor key line are kept as they are
// and hold no key. When a section or key occurs twice, the first occurrence
// counts. The file is handled as bytes; nothing is decoded, and a UTF-8
// byte-order mark at its start is passed over and kept. A lookup is one pass
// over the file's text, held in memory once.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace pirokel {

// The value of key in section, or defaultValue when the file, the section or
// the key is missing or the file cannot be read. Like a C buffer of
// bufferSize characters, the result holds at most bufferSize - 1 bytes.
std::string ReadProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
    std::string_view defaultValue, std::size_t bufferSize);

// Sets key in section to value. The key's line is replaced in place and every
// other line stays as it was; a missing key goes after the last key line of
// its section, a missing section at the end of the file, and a missing file is
// created. Line breaks follow the file's first one ("\n" for a new file).
// The new text replaces the file as core/FileReplacement.h does, flushed to
// the disk first, and at the file a link points to, so the file is never left
// half written. A link whose target is missing has it made, when the link is
// the user's own or the superuser's. Returns false, with the file as it was,
// when the file cannot be read or written.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
    std::string_view value);

}  // namespace pirokel
