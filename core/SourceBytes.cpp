/*
 * Holds a whole file in memory as a mapping or, where none can be made, as a copy read into a
 * vector.
 */
#include "SourceBytes.h"

#include <utility>

namespace pirokel {

std::expected<SourceBytes, ConversionError> SourceBytes::Read(InputFile& file)
{
    SourceBytes source;
    // An empty file is no error: neither store is filled, and Bytes() gives an empty span.
    if (file.Length() == 0)
        return source;
    source.m_mapped = MappedBytes::Map(file, 0, file.Length());
    if (!source.m_mapped) {
        source.m_read.resize(static_cast<std::size_t>(file.Length()));
        if (!file.ReadAt(0, source.m_read))
            return std::unexpected(ConversionError::ReadFailed);
    }
    return source;
}

std::span<const std::uint8_t> SourceBytes::Bytes() const
{
    // Either span views storage this object owns, so it must not outlive it.
    if (m_mapped)
        return {m_mapped->data(), m_mapped->size()};
    return m_read;
}

}  // namespace pirokel
