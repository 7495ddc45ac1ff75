// How the forms are designed: captions, sizes, controls, fonts and texts, in
// twips. Every windowing layer builds its windows from these values, so the
// forms look the same whichever layer draws them.
#pragma once

#include "shell/forms/Forms.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace pirokel::design {

inline constexpr std::string_view applicationTitle = "Pirokel";
// The project's version, handed over by the build (CMake's project(VERSION)).
inline constexpr std::string_view programVersion = PIROKEL_VERSION;

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0;
};

struct Font {
    std::string_view family;
    double points = 0;
    bool bold = false;
    bool japanese = false;  // in the Japanese character set (128)
};

// The platform's default font, as the popup menu and List1 show their text:
// the default face of a Japanese Windows system.
inline constexpr Font defaultFont{"MS UI Gothic", 9, false, true};

// Form1: the disc. SizeWindow gives it its size; Pic covers it whole.
inline constexpr TwipsRectangle picBox{0, 0, 480, 480};

// Form2: the log strip.
inline constexpr std::string_view form2Caption = "変換結果";
inline constexpr TwipsSize form2Size{4230, 255};
inline constexpr TwipsRectangle list1Box{0, 0, 4215, 240};
inline constexpr Colour list1BackColour{255, 255, 192};

// frm_Version: the About box.
inline constexpr std::string_view versionCaption = "ﾊﾞｰｼﾞｮﾝ情報";
inline constexpr TwipsSize versionClientSize{3945, 1125};
inline constexpr Font versionFormFont{"ＭＳ Ｐ明朝", 11.25, true, true};

inline constexpr TwipsRectangle image1Box{105, 195, 480, 480};

struct Label {
    TwipsRectangle box;
    std::string_view text;
    Font font;
};

inline constexpr Label label2Title{{645, 150, 2385, 285}, "Pirokel", {"ＭＳ Ｐ明朝", 9.75, true, true}};
inline constexpr Label label2Version{{1515, 525, 1515, 285}, "Version " PIROKEL_VERSION, {"Times New Roman", 9.75, true}};
static_assert(label2Version.text.ends_with(programVersion), "the About box shows the program's version");
inline constexpr Label label1Notice{{780, 930, 2775, 225}, "(C) Pirokel 開発チーム", {"ＭＳ Ｐゴシック", 9, false, true}};

// Command1, the default button.
inline constexpr Label command1{{3075, 120, 795, 345}, "OK", {"ＭＳ Ｐゴシック", 9, false, true}};

enum class LineColour { White, Default };

struct Line {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int widthPixels = 1;
    LineColour colour = LineColour::Default;
};

// Line1(2), Line1(3), Line1(4), drawn in this order: the rule across the box.
// They run past both edges of the box and are cut there.
inline constexpr std::array<Line, 3> line1{{
    {-135, 870, 10330, 870, 1, LineColour::White},
    {-45, 885, 10330, 885, 2, LineColour::Default},
    {-60, 870, 10330, 870, 1, LineColour::White},
}};

}  // namespace pirokel::design
