// A source read for its content: what its first bytes say it is, and, for a
// picture of another format, all of its bytes in memory (mapped where the
// system maps them), which the decoders read.
#pragma once

#include "ConversionError.h"
#include "FileAccess.h"
#include "SourceFormat.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pirokel {

std::expected<SourceFormat, ConversionError> ReadSourceFormat(const std::string& path);

class SourceBytes {
public:
    static std::expected<SourceBytes, ConversionError> Read(const std::string& path);

    std::span<const std::uint8_t> Bytes() const;
    // Every byte was there to be read: a mapped file that shrank while it
    // was decoded read as zeros where its bytes went missing.
    bool ReadWhole() const { return !m_mapped || m_mapped->ReadWhole(); }

private:
    std::optional<MappedBytes> m_mapped;
    std::vector<std::uint8_t> m_read;
};

}  // namespace pirokel
