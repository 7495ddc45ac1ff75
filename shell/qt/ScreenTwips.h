// Twips and pixels: form geometry is in twips, windows are placed in pixels.
// The conversion uses the screen's logical resolution, 15 twips per pixel at
// 96 dots per inch.
#pragma once

#include <QPoint>
#include <QRect>

namespace pirokel {

double TwipsPerPixel();
// The nearest pixel; values far outside any screen are held to a fixed range.
int TwipsToPixels(double twips);
double PixelsToTwips(int pixels);
QRect TwipsToPixels(double left, double top, double width, double height);

}  // namespace pirokel
