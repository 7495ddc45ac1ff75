// pirokel_icons <folder> <side>...: writes the program's icons, drawn by the
// code that draws the disc of the main window, so that they cannot drift
// from it: the idle disc as pirokel-<side>.png for each side given, and as
// pirokel.svg for a scalable icon. The Linux build installs them in the
// hicolor icon theme; the Windows build packs them into pirokel.ico.
// A size given as <width>x<height> writes pirokel-<width>x<height>.bmp
// instead: the disc on white, for the installer's welcome and finish pages.
#include "shell/design/DiscPictures.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

// The largest icon any desktop asks for is 256 pixels; a side far beyond it
// is a mistake in the build, not an icon.
constexpr int largestSide = 1024;

std::optional<int> SideFromArgument(std::string_view argument)
{
    int side = 0;
    const auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), side);
    if (error != std::errc{} || end != argument.data() + argument.size() || side < 1 || side > largestSide)
        return std::nullopt;
    return side;
}

bool WritePng(const pirokel::RgbaImage& image, const std::filesystem::path& path)
{
    const QImage picture(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888);
    return picture.save(QString::fromStdString(path.string()), "PNG");
}

bool WriteText(const std::string& text, const std::filesystem::path& path)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file.flush());
}

// A picture for a page of the installer: the disc, as wide as the page's
// left half allows, in its upper part on white, as a 24-bit BMP file.
bool WritePagePicture(int width, int height, const std::filesystem::path& path)
{
    QImage page(width, height, QImage::Format_RGB888);
    page.fill(Qt::white);
    const int side = std::min(width, height) * 3 / 4;
    const pirokel::RgbaImage disc = pirokel::DrawDisc(pirokel::DiscState::Idle, side);
    const QImage picture(disc.pixels.data(), disc.width, disc.height, disc.width * 4, QImage::Format_RGBA8888);
    QPainter painter(&page);
    painter.drawImage((width - side) / 2, height / 4 - side / 2 + side / 4, picture);
    painter.end();
    return page.save(QString::fromStdString(path.string()), "BMP");
}

// "<width>x<height>", each from 1 to the largest side.
std::optional<std::pair<int, int>> PageSizeFromArgument(std::string_view argument)
{
    const std::size_t cross = argument.find('x');
    if (cross == std::string_view::npos)
        return std::nullopt;
    const auto width = SideFromArgument(argument.substr(0, cross));
    const auto height = SideFromArgument(argument.substr(cross + 1));
    if (!width || !height)
        return std::nullopt;
    return std::pair{*width, *height};
}

int Refuse(const std::string& message)
{
    std::fprintf(stderr, "pirokel_icons: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Refuse("使い方: pirokel_icons <出力フォルダー> <辺の画素数>...");
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Refuse(folder.string() + "を作れません: " + error.message());

    for (int at = 2; at < argc; ++at) {
        if (const auto page = PageSizeFromArgument(argv[at])) {
            const std::filesystem::path path = folder / ("pirokel-" + std::string(argv[at]) + ".bmp");
            if (!WritePagePicture(page->first, page->second, path))
                return Refuse(path.string() + "に書き込めません。");
            continue;
        }
        const std::optional<int> side = SideFromArgument(argv[at]);
        if (!side)
            return Refuse(std::string(argv[at]) + "は1から" + std::to_string(largestSide) + "までの画素数ではありません。");
        const std::filesystem::path path = folder / ("pirokel-" + std::to_string(*side) + ".png");
        if (!WritePng(pirokel::DrawDisc(pirokel::DiscState::Idle, *side), path))
            return Refuse(path.string() + "に書き込めません。");
    }
    const std::filesystem::path svg = folder / "pirokel.svg";
    if (!WriteText(pirokel::DiscSvg(pirokel::DiscState::Idle), svg))
        return Refuse(svg.string() + "に書き込めません。");
    return 0;
}
