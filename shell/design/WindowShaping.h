// Cutting the main window to its outline, and moving it with the left button.
#pragma once

#include "shell/forms/Forms.h"
#include "WindowOutline.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pirokel {

inline constexpr std::string_view regionDataFailedMessage = "リージョンデータの読み込みに失敗しました。";
inline constexpr std::string_view windowShapeFailedMessage = "ウィンドウの整形に失敗しました。";

// Reads a region record as the system's region call reads it: byteCount bytes
// of the record, a header of exactly 32 bytes (dwSize) of type RDH_RECTANGLES
// (iType 1), and nCount rectangles after it, all within byteCount. Rectangles
// with no area add nothing. None when the record is malformed, or when
// byteCount reaches past the record.
std::optional<std::vector<PixelRectangle>> CreateRegionFromData(std::span<const std::uint8_t> record, std::uint64_t byteCount);

// Cuts form to record index of regionData, with the byte count nRgnSize +
// dwSize. When the record cannot be read, or the window system cannot apply
// the outline, a message box says so and the program ends: nothing is
// unloaded, so the window position is not written.
void ShapeWindow(const RegionData& regionData, std::size_t index, Forms& forms, FormId form);

// The left button moves the window with the mouse; other buttons do nothing.
void BeginWindowDrag(Forms& forms, FormId form, MouseButton button);

}  // namespace pirokel
