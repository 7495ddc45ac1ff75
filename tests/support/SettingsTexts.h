// Settings files as people and other tools write them, with what ReadSetting
// gives for one key of each. Both builds' settings stores read every one of
// them alike, so that one file never reads two ways.
#pragma once

#include <string>
#include <vector>

namespace pirokel::test {

struct SettingsText {
    const char* name;
    std::string fileText;
    const char* section;
    const char* key;
    std::string expected;
};

inline const std::vector<SettingsText> settingsTexts = {
    // A value in one pair of double or single quotes reads without them.
    {"DoubleQuotes", "[Option]\r\nTranscolor=\"1\"\r\n", "Option", "Transcolor", "1"},
    {"SingleQuotes", "[Option]\r\nTranscolor='1'\r\n", "Option", "Transcolor", "1"},
    {"BlanksOutsideTheQuotes", "[Option]\r\nMemo =  \"a b\"  \r\n", "Option", "Memo", "a b"},
    {"QuotesInsideTheQuotes", "[Option]\r\nMemo=\"a 'b' \"c\"\"\r\n", "Option", "Memo", "a 'b' \"c\""},
    {"EmptyQuotes", "[Option]\r\nMemo=\"\"\r\n", "Option", "Memo", ""},
    {"MismatchedQuotes", "[Option]\r\nMemo=\"a'\r\n", "Option", "Memo", "\"a'"},
    {"UnclosedQuote", "[Option]\r\nMemo=\"a\r\n", "Option", "Memo", "\"a"},
    {"LoneQuote", "[Option]\r\nMemo=\"\r\n", "Option", "Memo", "\""},
    {"QuotesNotAroundTheValue", "[Option]\r\nMemo=a\"b\"\r\n", "Option", "Memo", "a\"b\""},
    // A UTF-8 byte-order mark at the start names the encoding and is no part
    // of the first line; anywhere else it is text.
    {"ByteOrderMarkWithCrLf", "\xEF\xBB\xBF[Option]\r\nTranscolor=1\r\n", "Option", "Transcolor", "1"},
    {"ByteOrderMarkWithLf", "\xEF\xBB\xBF[Option]\nTranscolor=1\n", "Option", "Transcolor", "1"},
    {"ByteOrderMarkAndJapanese", "\xEF\xBB\xBF[Option]\r\nMemo=変換\r\n", "Option", "Memo", "変換"},
    {"ByteOrderMarkOnALaterLine", "\r\n\xEF\xBB\xBF[Option]\r\nTranscolor=1\r\n", "Option", "Transcolor", ""},
};

}  // namespace pirokel::test
