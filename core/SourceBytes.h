// All the bytes of a picture of another format in memory, mapped where the
// system maps them, for its decoder.
#pragma once

#include "ConversionError.h"
#include "FileAccess.h"
#include "MappedSource.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pirokel {

class SourceBytes {
public:
    static std::expected<SourceBytes, ConversionError> Read(InputFile& file);

    std::span<const std::uint8_t> Bytes() const;
    // Every byte was there to be read: a mapped file that shrank while it
    // was decoded read as zeros where its bytes went missing.
    bool ReadWhole() const { return !m_mapped || m_mapped->ReadWhole(); }

private:
    std::optional<MappedBytes> m_mapped;
    std::vector<std::uint8_t> m_read;
};

}  // namespace pirokel
