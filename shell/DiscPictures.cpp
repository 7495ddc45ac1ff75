/*
 * Paints the main window's two pictures as palette indices plus a mask. Both come from one drawing
 * routine, which tests each pixel against the rectangles of discOutline; they differ only in the
 * four quarter colours handed to it. Each call draws afresh and keeps no state.
 */
#include "DiscPictures.h"

#include "WindowOutline.h"

namespace pirokel {

const std::array<design::Colour, 16> standardPalette16{{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
    {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

namespace {

// Indices into standardPalette16, so that table's order and these numbers must change together.
constexpr std::uint8_t navy = 4;
constexpr std::uint8_t red = 9;
constexpr std::uint8_t green = 10;
constexpr std::uint8_t blue = 12;
constexpr std::uint8_t white = 15;

bool InsideDisc(int x, int y)
{
    // Right and bottom edges are exclusive, and coordinates off the picture, such as -1, simply
    // lie in no rectangle.
    for (const PixelRectangle& rectangle : discOutline)
        if (x >= rectangle.left && x < rectangle.right && y >= rectangle.top && y < rectangle.bottom)
            return true;
    return false;
}

struct Quarters {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight;
};

DiscPicture DrawDisc(const Quarters& quarters)
{
    DiscPicture picture;
    // The disc spans columns 0 to 29 and rows 1 to 31; the quarters meet at its middle.
    constexpr int middleColumn = 15;
    constexpr int middleRow = 16;
    for (int y = 0; y < discPictureSide; ++y) {
        for (int x = 0; x < discPictureSide; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * discPictureSide + x;
            if (!InsideDisc(x, y)) {
                picture.transparent[at] = true;
                continue;
            }
            // A pixel belongs to the rim when one of its four direct neighbours is outside: (0,
            // 12) is navy because (-1, 12) is in no rectangle.
            const bool onRim = !InsideDisc(x - 1, y) || !InsideDisc(x + 1, y) || !InsideDisc(x, y - 1) || !InsideDisc(x, y + 1);
            if (onRim)
                picture.colourIndex[at] = navy;
            else if (y < middleRow)
                picture.colourIndex[at] = x < middleColumn ? quarters.topLeft : quarters.topRight;
            else
                picture.colourIndex[at] = x < middleColumn ? quarters.bottomLeft : quarters.bottomRight;
        }
    }
    return picture;
}

}  // namespace

DiscPicture IdlePicture()
{
    return DrawDisc({green, red, blue, white});
}

DiscPicture BusyPicture()
{
    return DrawDisc({white, blue, red, green});
}

}  // namespace pirokel
