#include "ScreenTwips.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace pirokel {

double TwipsPerPixel()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dotsPerInch = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
    return dotsPerInch > 0 ? 1440.0 / dotsPerInch : 15.0;
}

int TwipsToPixels(double twips)
{
    // Positions come from a settings file that nothing checks; keep them well
    // inside the range of an int and of the window system's coordinates.
    constexpr double limit = 1'000'000;
    const double pixels = twips / TwipsPerPixel();
    if (!std::isfinite(pixels))
        return 0;
    return static_cast<int>(std::lround(std::clamp(pixels, -limit, limit)));
}

double PixelsToTwips(int pixels)
{
    return pixels * TwipsPerPixel();
}

QRect TwipsToPixels(double left, double top, double width, double height)
{
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

}  // namespace pirokel
