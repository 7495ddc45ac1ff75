// The design's fonts as GDI fonts: the face chosen among those installed (see
// DesignFonts), in the Japanese character set where the design says so, at
// the screen's resolution.
#pragma once

#include "shell/design/FormDesign.h"

#include "WindowsApi.h"

namespace pirokel {

HFONT CreateDesignFont(const design::Font& font, double points);

// The size at which the label's text fits the label on one line (see
// FittingPoints), measured with the face that the font gets.
double FittedPoints(const design::Label& label);

// How far right a bold font's text is drawn a second time to make it bold:
// none (0) when the font is not bold or its face has a bold style; otherwise
// a twenty-fourth of its height, at least a pixel, as font engines embolden
// glyphs. Not every system emboldens a face without bold by itself.
int SynthesizedBoldOffset(HFONT font);

}  // namespace pirokel
