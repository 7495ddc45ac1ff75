/*
 * Draws a disc picture once, in the constructor, and keeps it in two forms: packed pixels that
 * Paint copies to a device context, and an icon made from the same pixels with a mask taken from
 * the picture's alpha. WindowIcons holds two such images, at the system's small and large icon
 * sizes, and hands their icons to a window.
 */
#include "DiscImages.h"

namespace pirokel {
namespace {

BITMAPINFO TopDownInfo(int side)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = side;
    // A negative height marks the rows as running from the top down; a positive one would turn the
    // picture upside down.
    info.bmiHeader.biHeight = -side;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// An icon's colour bitmap holds black where the mask is set, so that the mask's
// AND and the colour's XOR leave the background showing there.
HICON CreateDiscIcon(const std::vector<std::uint32_t>& pixels, const RgbaImage& picture)
{
    const int side = picture.width;
    // Monochrome rows are padded to 16 bits.
    const auto columns = static_cast<std::size_t>(side);
    // A side of 20 gives 35 / 16 * 2 = 4 bytes a row, in whole-number division.
    const std::size_t maskStride = (columns + 15) / 16 * 2;
    std::vector<std::uint8_t> mask(maskStride * columns, 0);
    // A copy, so that blacking out pixels for the icon leaves the caller's as they are.
    std::vector<std::uint32_t> colour = pixels;
    for (std::size_t at = 0; at < colour.size(); ++at) {
        // Only an alpha of 0 counts as transparent; partly covered pixels stay opaque in the icon.
        if (picture.pixels[at * 4 + 3] != 0)
            continue;
        colour[at] = 0;
        const std::size_t x = at % columns, y = at / columns;
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
        mask[y * maskStride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }

    HDC screen = GetDC(nullptr);
    const BITMAPINFO info = TopDownInfo(side);
    HBITMAP colourBitmap = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, colour.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    HBITMAP maskBitmap = CreateBitmap(side, side, 1, 1, mask.data());

    ICONINFO iconInfo{};
    iconInfo.fIcon = TRUE;
    iconInfo.hbmColor = colourBitmap;
    iconInfo.hbmMask = maskBitmap;
    HICON icon = CreateIconIndirect(&iconInfo);
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it
    // succeeded.
    DeleteObject(colourBitmap);
    DeleteObject(maskBitmap);
    return icon;
}

}  // namespace

DiscImage::DiscImage(DiscState state, int side)
    : m_side(side)
{
    const RgbaImage picture = DrawDisc(state, side);
    m_pixels.resize(static_cast<std::size_t>(side * side));
    for (std::size_t at = 0; at < m_pixels.size(); ++at) {
        const std::uint8_t* pixel = &picture.pixels[at * 4];
        // Red, green, blue bytes 0x11, 0x22, 0x33 become 0x00112233, which lies in memory as blue,
        // green, red, unused.
        m_pixels[at] = std::uint32_t{pixel[2]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[0]} << 16;
    }
    m_icon = CreateDiscIcon(m_pixels, picture);
}

DiscImage::~DiscImage()
{
    if (m_icon != nullptr)
        DestroyIcon(m_icon);
}

void DiscImage::Paint(HDC target, int x, int y) const
{
    const BITMAPINFO info = TopDownInfo(m_side);
    const auto side = static_cast<DWORD>(m_side);
    SetDIBitsToDevice(target, x, y, side, side, 0, 0, 0, side, m_pixels.data(), &info, DIB_RGB_COLORS);
}

WindowIcons::WindowIcons(DiscState state)
    : m_small(state, GetSystemMetrics(SM_CXSMICON))
    , m_large(state, GetSystemMetrics(SM_CXICON))
{
}

// The window does not take over the icons, so this object must live as long as the window shows
// them.
void WindowIcons::SetOn(HWND window) const
{
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_small.Icon()));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_large.Icon()));
}

}  // namespace pirokel
