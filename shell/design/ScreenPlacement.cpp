#include "ScreenPlacement.h"

#include <algorithm>
#include <optional>

namespace pirokel {
namespace {

double Right(const TwipsRectangle& rectangle)
{
    return rectangle.left + rectangle.width;
}

double Bottom(const TwipsRectangle& rectangle)
{
    return rectangle.top + rectangle.height;
}

bool Contains(const TwipsRectangle& area, const TwipsRectangle& window)
{
    return window.left >= area.left && window.top >= area.top && Right(window) <= Right(area) && Bottom(window) <= Bottom(area);
}

double OverlapArea(const TwipsRectangle& a, const TwipsRectangle& b)
{
    const double width = std::min(Right(a), Right(b)) - std::max(a.left, b.left);
    const double height = std::min(Bottom(a), Bottom(b)) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// The screen a window belongs to: one that holds it whole, else the one it
// overlaps most, else the primary one.
std::optional<TwipsRectangle> ScreenOf(const TwipsRectangle& window, const std::vector<ScreenArea>& screens)
{
    if (screens.empty())
        return std::nullopt;
    for (const ScreenArea& screen : screens)
        if (Contains(screen.available, window))
            return screen.available;
    const ScreenArea* best = nullptr;
    double bestOverlap = 0;
    for (const ScreenArea& screen : screens) {
        const double overlap = OverlapArea(screen.available, window);
        if (overlap > bestOverlap) {
            best = &screen;
            bestOverlap = overlap;
        }
    }
    if (best == nullptr) {
        const auto primary = std::find_if(screens.begin(), screens.end(), [](const ScreenArea& screen) { return screen.primary; });
        best = primary != screens.end() ? &*primary : &screens.front();
    }
    return best->available;
}

// The position along one axis that keeps [position, position + length) inside
// [low, high), moving it as little as possible; the low edge wins when the
// window is longer than the area.
double ClampInto(double position, double length, double low, double high)
{
    return std::max(low, std::min(position, high - length));
}

TwipsRectangle MovedInto(TwipsRectangle window, const TwipsRectangle& area)
{
    window.left = ClampInto(window.left, window.width, area.left, Right(area));
    window.top = ClampInto(window.top, window.height, area.top, Bottom(area));
    return window;
}

}  // namespace

TwipsRectangle PlaceOnScreens(const TwipsRectangle& window, const std::vector<ScreenArea>& screens)
{
    const auto area = ScreenOf(window, screens);
    if (!area || Contains(*area, window))
        return window;
    return MovedInto(window, *area);
}

TwipsRectangle PlaceStrip(const TwipsRectangle& disc, const TwipsSize& strip, const std::vector<ScreenArea>& screens)
{
    TwipsRectangle placed{disc.left, disc.top - strip.height, strip.width, strip.height};
    const auto area = ScreenOf(disc, screens);
    if (!area)
        return placed;
    if (placed.top < area->top)
        placed.top = Bottom(disc);
    placed.left = ClampInto(placed.left, placed.width, area->left, Right(*area));
    return placed;
}

}  // namespace pirokel
