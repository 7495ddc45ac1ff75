// The idle and busy pictures as the window system draws them: pixels for
// painting the disc, and icons (with their transparency mask) for the About
// box and the windows' icons.
#pragma once

#include "shell/DiscPictures.h"

#include "WindowsApi.h"

#include <array>
#include <cstdint>

namespace pirokel {

class DiscImage {
public:
    explicit DiscImage(const DiscPicture& picture);
    ~DiscImage();
    DiscImage(const DiscImage&) = delete;
    DiscImage& operator=(const DiscImage&) = delete;

    // Draws the picture at x, y. Transparent pixels are painted black; they
    // lie outside the disc's region, so they never show on Form1.
    void Paint(HDC target, int x, int y) const;
    HICON Icon() const { return m_icon; }

private:
    // 32-bit blue, green, red, unused; top row first.
    std::array<std::uint32_t, discPictureSide * discPictureSide> m_pixels{};
    HICON m_icon = nullptr;
};

}  // namespace pirokel
