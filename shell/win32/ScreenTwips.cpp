/*
 * Converts twips to whole pixels, horizontally and vertically by separate scales. The resolution
 * is asked of the screen on each call, so nothing is kept between calls.
 */
#include "ScreenTwips.h"

#include <algorithm>
#include <cmath>

namespace pirokel {
namespace {

double TwipsPerPixel(int capability)
{
    HDC screen = GetDC(nullptr);
    const int dotsPerInch = screen != nullptr ? GetDeviceCaps(screen, capability) : 96;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return dotsPerInch > 0 ? 1440.0 / dotsPerInch : 15.0;
}

int ToPixels(double twips, double twipsPerPixel)
{
    // Positions come from a settings file that nothing checks; keep them well
    // inside the window system's coordinates.
    constexpr double limit = 1'000'000;
    const double pixels = twips / twipsPerPixel;
    // Tested first because std::clamp lets a NaN through, and lround has no defined result for
    // one.
    if (!std::isfinite(pixels))
        return 0;
    return static_cast<int>(std::lround(std::clamp(pixels, -limit, limit)));
}

}  // namespace

double TwipsPerPixelX()
{
    return TwipsPerPixel(LOGPIXELSX);
}

double TwipsPerPixelY()
{
    return TwipsPerPixel(LOGPIXELSY);
}

int TwipsToPixelsX(double twips)
{
    return ToPixels(twips, TwipsPerPixelX());
}

int TwipsToPixelsY(double twips)
{
    return ToPixels(twips, TwipsPerPixelY());
}

RECT TwipsToPixels(const TwipsRectangle& box)
{
    const int left = TwipsToPixelsX(box.left);
    const int top = TwipsToPixelsY(box.top);
    // The size is rounded apart from the position, so a box keeps its pixel size wherever it
    // stands. At 15 twips per pixel, left 8 and width 8 give 1 and 2.
    return {left, top, left + TwipsToPixelsX(box.width), top + TwipsToPixelsY(box.height)};
}

}  // namespace pirokel
