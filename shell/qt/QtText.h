// The one conversion of the program's UTF-8 text (captions, log lines, menu
// names) into Qt's strings.
#pragma once

#include <QString>

#include <string_view>

namespace pirokel {

inline QString QtText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace pirokel
