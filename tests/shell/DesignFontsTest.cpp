// The faces that take the place of the design's faces, and the size at which
// a label's text fits its label.
#include "shell/design/DesignFonts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pirokel {
namespace {

// The substitutes are tried in order of preference, not in the order of the installed set.
TEST(DesignFontsTest, MissingDesignFacesGiveWayToProportionalJapaneseFacesFirst)
{
    struct Row {
        const char* name;
        std::string_view face;
        std::set<std::string_view> installed;
        std::string chosen;
    };
    // When nothing suitable is installed, the expected result is the name that was asked for,
    // never an empty one.
    const Row rows[] = {
        {"the design's face when it is there", "ＭＳ Ｐ明朝", {"ＭＳ Ｐ明朝", "IPAPMincho"}, "ＭＳ Ｐ明朝"},
        {"proportional Mincho before the monospaced one", "ＭＳ Ｐ明朝", {"IPAMincho", "IPAPMincho"}, "IPAPMincho"},
        {"a Japanese name as Windows lists it", "ＭＳ Ｐゴシック", {"IPA Pゴシック", "IPAゴシック"}, "IPA Pゴシック"},
        {"the monospaced face when it is the only one", "MS UI Gothic", {"IPAGothic"}, "IPAGothic"},
        {"the default face takes proportional Gothic", "MS UI Gothic", {"IPAGothic", "IPAPGothic"}, "IPAPGothic"},
        {"a serif face for Times New Roman", "Times New Roman", {"DejaVu Serif", "Liberation Serif"}, "Liberation Serif"},
        {"none installed: the window system picks", "ＭＳ Ｐ明朝", {"DejaVu Sans"}, "ＭＳ Ｐ明朝"},
        {"a face without substitutes", "Arial", {"DejaVu Sans"}, "Arial"},
    };
    // The predicate looks only in the row's own set, so the fonts of the machine running the test
    // play no part.
    for (const Row& row : rows)
        EXPECT_EQ(ChosenFace(row.face, [&](std::string_view face) { return row.installed.contains(face); }), row.chosen) << row.name;
}

TEST(DesignFontsTest, LabelTextThatDoesNotFitTakesTheNextSmallerSizeUntilItFits)
{
    const design::Label label = design::label2Version;  // 1515 x 285 twips, 9.75 points
    struct Row {
        const char* name;
        double twipsPerPoint;  // the text's width for each point of size
        double heightPerPoint;
        double points;
    };
    // At 160 twips per point the text is 1560 wide at 9.75 points, over 1515, and 1440 at 9, which
    // fits. At 190 it is still 1567.5 wide at 8.25 and fits at 7.5 with 1425. At 30 per point the
    // height is 292.5 against 285, and 270 one step down. A width equal to the label's counts as
    // fitting.
    const Row rows[] = {
        {"fits at the design size", 150, 20, 9.75},
        {"exactly as wide as the label", 1515 / 9.75, 20, 9.75},
        {"one step smaller", 160, 20, 9},
        {"three steps smaller", 190, 20, 7.5},
        {"too tall at the design size", 100, 30, 9},
        {"never below the smallest size", 1000, 20, 6},
    };
    for (const Row& row : rows) {
        std::vector<double> tried;
        // The measure grows in proportion to the size, and it records each size it is asked for.
        const double points = FittingPoints(label, [&](double size) {
            tried.push_back(size);
            return TwipsSize{size * row.twipsPerPoint, size * row.heightPerPoint};
        });
        EXPECT_DOUBLE_EQ(points, row.points) << row.name;
        EXPECT_DOUBLE_EQ(tried.front(), 9.75) << row.name;
        // The sizes tried must go down one step at a time, so that no larger size that fits is
        // passed over.
        for (std::size_t i = 1; i < tried.size(); ++i)
            EXPECT_DOUBLE_EQ(tried[i - 1] - tried[i], fontSizeStep) << row.name;
    }
}

}  // namespace
}  // namespace pirokel
