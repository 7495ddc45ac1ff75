// The idle and busy pictures as the window system draws them, drawn from
// their shapes at a given size: pixels for painting the disc, and an icon
// (with its transparency mask) for the About box and the windows' icons.
#pragma once

#include "shell/design/DiscPictures.h"

#include "WindowsApi.h"

#include <cstdint>
#include <vector>

namespace pirokel {

class DiscImage {
public:
    DiscImage(DiscState state, int side);
    ~DiscImage();
    DiscImage(const DiscImage&) = delete;
    DiscImage& operator=(const DiscImage&) = delete;

    int Side() const { return m_side; }
    // Draws the picture at x, y. Transparent pixels are painted black; they
    // lie outside the disc's region, so they never show on Form1.
    void Paint(HDC target, int x, int y) const;
    HICON Icon() const { return m_icon; }

private:
    int m_side;
    // 32-bit blue, green, red, unused; top row first.
    std::vector<std::uint32_t> m_pixels;
    HICON m_icon = nullptr;
};

// A window's icons, the small one of its caption and the large one, each
// drawn at the size the system shows it.
class WindowIcons {
public:
    explicit WindowIcons(DiscState state);
    void SetOn(HWND window) const;

private:
    DiscImage m_small;
    DiscImage m_large;
};

}  // namespace pirokel
