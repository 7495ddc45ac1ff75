#include "SourceBytes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pirokel {
namespace {

ConversionError FromFault(FileFault fault)
{
    return fault == FileFault::CannotOpen ? ConversionError::CannotOpen : ConversionError::ReadFailed;
}

}  // namespace

std::expected<SourceFormat, ConversionError> ReadSourceFormat(const std::string& path)
{
    auto file = InputFile::Open(path);
    if (!file)
        return std::unexpected(FromFault(file.error()));
    std::array<std::uint8_t, formatHeadSize> head{};
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(file->Length(), head.size()));
    if (!file->ReadAt(0, std::span(head).first(size)))
        return std::unexpected(ConversionError::ReadFailed);
    return SniffSourceFormat(std::span(head).first(size));
}

std::expected<SourceBytes, ConversionError> SourceBytes::Read(const std::string& path)
{
    auto file = InputFile::Open(path);
    if (!file)
        return std::unexpected(FromFault(file.error()));
    SourceBytes source;
    if (file->Length() == 0)
        return source;
    source.m_mapped = MappedBytes::Map(*file, 0, file->Length());
    if (!source.m_mapped) {
        source.m_read.resize(static_cast<std::size_t>(file->Length()));
        if (!file->ReadAt(0, source.m_read))
            return std::unexpected(ConversionError::ReadFailed);
    }
    return source;
}

std::span<const std::uint8_t> SourceBytes::Bytes() const
{
    if (m_mapped)
        return {m_mapped->data(), m_mapped->size()};
    return m_read;
}

}  // namespace pirokel
