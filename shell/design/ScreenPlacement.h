// Keeping the disc and its strip on the screens. A position stored on a
// monitor that is gone, or a strip above a disc at the top edge, would leave
// a window where nobody can see it; a position that shows the whole window is
// kept exactly as it is.
#pragma once

#include "shell/forms/Forms.h"

#include <vector>

namespace pirokel {

// The window where it is when it lies wholly inside one screen's available
// area; otherwise moved the shortest distance into the screen it overlaps
// most, or the primary screen when it overlaps none. Without screens it stays.
TwipsRectangle PlaceOnScreens(const TwipsRectangle& window, const std::vector<ScreenArea>& screens);

// The strip of the given size for the disc: above it, left edges aligned,
// when it fits there inside the disc's screen (the one PlaceOnScreens would
// choose), otherwise below it; shifted left, or right, as far as needed to
// stay on that screen.
TwipsRectangle PlaceStrip(const TwipsRectangle& disc, const TwipsSize& strip, const std::vector<ScreenArea>& screens);

}  // namespace pirokel
