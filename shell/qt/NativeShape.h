// The shape of a window on X11 in the screen's own pixels, for outlines finer
// than Qt's masks, which are given in logical pixels, can express.
#pragma once

#include "shell/Forms.h"

#include <QWindow>

#include <vector>

namespace pirokel {

// Cuts the X11 window to the rectangles, for drawing and for the mouse
// alike; nothing when the application does not run on X11.
void SetNativeShape(WId window, const std::vector<PixelRectangle>& rectangles);

}  // namespace pirokel
