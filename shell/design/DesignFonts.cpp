/*
 * Picks a face and a size for a text. ChosenFace walks the list from FaceCandidates and takes the
 * first face the caller reports as installed, while FittingPoints shrinks a label's text until the
 * caller's measurement fits its box. Both ask through callbacks and so call no window system
 * themselves.
 */
#include "DesignFonts.h"

#include <array>

namespace pirokel {
namespace {

struct Substitutes {
    std::string_view face;
    std::array<std::string_view, 4> substitutes;
};

// Each face under the names the font systems list it by: Qt and fontconfig
// by its English name, Windows by its Japanese one too.
constexpr Substitutes substitutes[] = {
    {"ＭＳ Ｐ明朝", {"IPAPMincho", "IPA P明朝", "IPAMincho", "IPA明朝"}},
    {"ＭＳ Ｐゴシック", {"IPAPGothic", "IPA Pゴシック", "IPAGothic", "IPAゴシック"}},
    {"MS UI Gothic", {"IPAPGothic", "IPA Pゴシック", "IPAGothic", "IPAゴシック"}},
    {"Times New Roman", {"Liberation Serif", "Nimbus Roman", "DejaVu Serif", {}}},
};

}  // namespace

std::vector<std::string_view> FaceCandidates(std::string_view face)
{
    std::vector<std::string_view> candidates{face};
    for (const Substitutes& entry : substitutes)
        if (entry.face == face)
            for (std::string_view substitute : entry.substitutes)
                if (!substitute.empty())
                    candidates.push_back(substitute);
    return candidates;
}

std::string ChosenFace(std::string_view face, const std::function<bool(std::string_view)>& installed)
{
    for (std::string_view candidate : FaceCandidates(face))
        if (installed(candidate))
            return std::string(candidate);
    return std::string(face);
}

double FittingPoints(const design::Label& label, const std::function<TwipsSize(double points)>& measure)
{
    double points = label.font.points;
    for (;;) {
        const TwipsSize text = measure(points);
        // The size returned may still not fit: 9.75 points goes down through 9, 8.25, 7.5 and 6.75
        // to 6, where a further step would pass the smallest size and the loop ends.
        if ((text.width <= label.box.width && text.height <= label.box.height) || points - fontSizeStep < smallestFontSize)
            return points;
        points -= fontSizeStep;
    }
}

}  // namespace pirokel
