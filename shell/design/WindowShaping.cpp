/*
 * Reads a region record back into rectangles, cuts a form to them, and starts window drags.
 * ShapeWindow takes the byte count from the record's own size fields, has CreateRegionFromData
 * check the record, and passes the rectangles to SetRegion. LoadRegionData must have filled the
 * record first, since a record of zeros gives a byte count of 0 and is refused.
 */
#include "WindowShaping.h"

#include "shell/program/ExitStatus.h"
#include "FormDesign.h"

#include "core/LittleEndian.h"

namespace pirokel {
namespace {

constexpr std::uint32_t rdhRectangles = 1;

}  // namespace

std::optional<std::vector<PixelRectangle>> CreateRegionFromData(std::span<const std::uint8_t> record, std::uint64_t byteCount)
{
    if (byteCount < regionHeaderSize || byteCount > record.size())
        return std::nullopt;
    const std::uint32_t dwSize = ReadU32(record, 0);
    const std::uint32_t iType = ReadU32(record, 4);
    const std::uint32_t nCount = ReadU32(record, 8);
    if (dwSize != regionHeaderSize || iType != rdhRectangles)
        return std::nullopt;
    // Calculated in 64 bits: an nCount of 268435456 times 16 would wrap to 0 in 32 bits and pass.
    // With this check the loop reads only within byteCount.
    if (dwSize + std::uint64_t{nCount} * regionRectangleSize > byteCount)
        return std::nullopt;

    std::vector<PixelRectangle> rectangles;
    for (std::uint32_t i = 0; i < nCount; ++i) {
        const std::size_t offset = regionHeaderSize + std::size_t{i} * regionRectangleSize;
        const PixelRectangle rectangle{ReadI32(record, offset), ReadI32(record, offset + 4), ReadI32(record, offset + 8),
                                       ReadI32(record, offset + 12)};
        if (rectangle.left < rectangle.right && rectangle.top < rectangle.bottom)
            rectangles.push_back(rectangle);
    }
    return rectangles;
}

void ShapeWindow(const RegionData& regionData, std::size_t index, Forms& forms, FormId form)
{
    const RegionRecord& record = regionData.at(index);
    const std::uint64_t byteCount = std::uint64_t{ReadU32(record, 12)} + ReadU32(record, 0);  // nRgnSize + dwSize
    const auto region = CreateRegionFromData(record, byteCount);
    if (!region) {
        forms.MessageBox(std::string(regionDataFailedMessage), std::string(design::applicationTitle));
        // Must not return, since region is dereferenced below.
        forms.EndProgram(exitWindowNotShaped);
    }
    if (!forms.SetRegion(form, *region)) {
        forms.MessageBox(std::string(windowShapeFailedMessage), std::string(design::applicationTitle));
        forms.EndProgram(exitWindowNotShaped);
    }
}

void BeginWindowDrag(Forms& forms, FormId form, MouseButton button)
{
    if (button != MouseButton::Left)
        return;
    forms.BeginDrag(form);
}

}  // namespace pirokel
