// Twips and pixels of the screen: 1440 twips to the logical inch, so 15 twips
// per pixel at 96 dots per inch.
#pragma once

#include "shell/forms/Forms.h"

#include "WindowsApi.h"

namespace pirokel {

double TwipsPerPixelX();
double TwipsPerPixelY();

int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);

RECT TwipsToPixels(const TwipsRectangle& box);

}  // namespace pirokel
