// The icons the build installs, compared with the disc they are drawn from:
// each PNG holds DrawDisc's pixels at its side exactly, and the SVG, rendered
// by an independent renderer (librsvg's rsvg-convert), shows the same disc,
// differing only where its edges are smoothed.
#include "shell/design/DiscPictures.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace pirokel::test {
namespace {

const std::filesystem::path iconFolder = PIROKEL_ICON_FOLDER;
constexpr int iconSides[] = {PIROKEL_ICON_SIDES};

// The file's pixels as red, green, blue and alpha bytes, top row first; an
// empty image when it cannot be read.
RgbaImage ReadPng(const std::filesystem::path& path)
{
    const QImage file(QString::fromStdString(path.string()));
    if (file.isNull())
        return {};
    const QImage picture = file.convertToFormat(QImage::Format_RGBA8888);
    RgbaImage image{picture.width(), picture.height(), {}};
    const auto rowBytes = static_cast<std::size_t>(picture.width()) * 4;
    for (int y = 0; y < picture.height(); ++y)
        image.pixels.insert(image.pixels.end(), picture.constScanLine(y), picture.constScanLine(y) + rowBytes);
    return image;
}

// The pixel's colour weighted by its alpha, and the alpha: what a pixel
// shows, whatever colour a transparent one happens to hold.
std::array<int, 4> Shown(const RgbaImage& image, int x, int y)
{
    const std::uint8_t* pixel = &image.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                               static_cast<std::size_t>(x)) * 4];
    const int alpha = pixel[3];
    return {pixel[0] * alpha / 255, pixel[1] * alpha / 255, pixel[2] * alpha / 255, alpha};
}

// Whether the drawing changes colour next to the pixel: there a renderer's
// smoothing may blend the colours on both sides.
bool OnAnEdge(const RgbaImage& drawing, int x, int y)
{
    const auto own = Shown(drawing, x, y);
    for (int around = std::max(y - 1, 0); around <= std::min(y + 1, drawing.height - 1); ++around) {
        for (int across = std::max(x - 1, 0); across <= std::min(x + 1, drawing.width - 1); ++across) {
            if (Shown(drawing, across, around) != own)
                return true;
        }
    }
    return false;
}

TEST(IconFilesTest, EveryPngHoldsTheDiscDrawnAtItsSide)
{
    for (const int side : iconSides) {
        const std::filesystem::path path = iconFolder / ("pirokel-" + std::to_string(side) + ".png");
        const RgbaImage icon = ReadPng(path);
        ASSERT_EQ(icon.width, side) << path;
        ASSERT_EQ(icon.height, side) << path;
        EXPECT_TRUE(icon.pixels == DrawDisc(DiscState::Idle, side).pixels) << path;
    }
}

TEST(IconFilesTest, SvgRendersAsTheDiscDrawnAtTheSameSide)
{
    const TemporaryDirectory folder;
    for (const int side : {32, 48, 256}) {
        const std::filesystem::path rendered = folder / ("rendered-" + std::to_string(side) + ".png");
        const std::string command = std::string(PIROKEL_RSVG_CONVERT) + " -w " + std::to_string(side) + " -h " +
                                    std::to_string(side) + " -o '" + rendered.string() + "' '" +
                                    (iconFolder / "pirokel.svg").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const RgbaImage rendering = ReadPng(rendered);
        ASSERT_EQ(rendering.width, side);
        ASSERT_EQ(rendering.height, side);

        // Away from the drawing's edges every pixel shows the same colour; on
        // an edge the renderer may blend the colours on both sides.
        const RgbaImage drawing = DrawDisc(DiscState::Idle, side);
        int differing = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                if (Shown(rendering, x, y) == Shown(drawing, x, y) || OnAnEdge(drawing, x, y))
                    continue;
                if (differing++ == 0)
                    firstX = x, firstY = y;
            }
        }
        EXPECT_EQ(differing, 0) << "at " << side << " pixels, the first at column " << firstX << ", row " << firstY;
    }
}

}  // namespace
}  // namespace pirokel::test
