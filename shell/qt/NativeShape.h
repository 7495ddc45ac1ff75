// What Qt does not ask of the X server: the shape of a window in the
// screen's own pixels, for outlines finer than Qt's masks, which are given in
// logical pixels, can express; and where a window really is.
#pragma once

#include "shell/forms/Forms.h"

#include <QPoint>
#include <QWindow>

#include <optional>

#include <vector>

namespace pirokel {

// Cuts the X11 window to the rectangles, for drawing and for the mouse
// alike; nothing when the application does not run on X11.
void SetNativeShape(WId window, const std::vector<PixelRectangle>& rectangles);

// The window's top left corner on the screen as the X server has it now, in
// the screen's pixels; none when the application does not run on X11.
std::optional<QPoint> NativeScreenPosition(WId window);

}  // namespace pirokel
