#include "DiscImages.h"

#include <vector>

namespace pirokel {
namespace {

std::uint32_t Pixel(const design::Colour& colour)
{
    return std::uint32_t{colour.blue} | std::uint32_t{colour.green} << 8 | std::uint32_t{colour.red} << 16;
}

BITMAPINFO TopDownInfo()
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = discPictureSide;
    info.bmiHeader.biHeight = -discPictureSide;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// An icon's colour bitmap holds black where the mask is set, so that the mask's
// AND and the colour's XOR leave the background showing there.
HICON CreateDiscIcon(const DiscPicture& picture, const std::array<std::uint32_t, discPictureSide * discPictureSide>& pixels)
{
    std::vector<std::uint32_t> colour(pixels.begin(), pixels.end());
    // Monochrome rows are padded to 16 bits; 32 pixels fill exactly 4 bytes.
    constexpr int maskStride = discPictureSide / 8;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride) * discPictureSide, 0);
    for (std::size_t at = 0; at < colour.size(); ++at) {
        if (!picture.transparent[at])
            continue;
        colour[at] = 0;
        const std::size_t x = at % discPictureSide, y = at / discPictureSide;
        mask[y * maskStride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }

    HDC screen = GetDC(nullptr);
    const BITMAPINFO info = TopDownInfo();
    HBITMAP colourBitmap = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, colour.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    HBITMAP maskBitmap = CreateBitmap(discPictureSide, discPictureSide, 1, 1, mask.data());

    ICONINFO iconInfo{};
    iconInfo.fIcon = TRUE;
    iconInfo.hbmColor = colourBitmap;
    iconInfo.hbmMask = maskBitmap;
    HICON icon = CreateIconIndirect(&iconInfo);
    DeleteObject(colourBitmap);
    DeleteObject(maskBitmap);
    return icon;
}

}  // namespace

DiscImage::DiscImage(const DiscPicture& picture)
{
    const std::uint32_t background = Pixel(standardPalette16[0]);
    for (std::size_t at = 0; at < m_pixels.size(); ++at)
        m_pixels[at] = picture.transparent[at] ? background : Pixel(standardPalette16.at(picture.colourIndex[at]));
    m_icon = CreateDiscIcon(picture, m_pixels);
}

DiscImage::~DiscImage()
{
    if (m_icon != nullptr)
        DestroyIcon(m_icon);
}

void DiscImage::Paint(HDC target, int x, int y) const
{
    const BITMAPINFO info = TopDownInfo();
    SetDIBitsToDevice(target, x, y, discPictureSide, discPictureSide, 0, 0, 0, discPictureSide, m_pixels.data(), &info,
                      DIB_RGB_COLORS);
}

}  // namespace pirokel
