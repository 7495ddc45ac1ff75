// The faces the forms' texts are drawn in, and the size that makes a label's
// text fit its label. The design's faces are those of a Japanese Windows
// system; where one is missing, the faces that take its place are tried in
// turn, proportional ones first, so that kana and Latin letters are spaced as
// the design's faces space them (a monospaced face spaces katakana wide).
#pragma once

#include "FormDesign.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pirokel {

// The face itself, then those that take its place, in the order they are tried.
std::vector<std::string_view> FaceCandidates(std::string_view face);

// The first candidate of the face that is installed; the face itself when
// none is, for the window system to pick its own.
std::string ChosenFace(std::string_view face, const std::function<bool(std::string_view)>& installed);

// The smallest step between font sizes: one pixel at the usual 96 dots per inch.
inline constexpr double fontSizeStep = 0.75;
inline constexpr double smallestFontSize = 6;

// The size a label's text is drawn at: its design size when the text fits
// the label's box on one line, otherwise the next smaller size (one step at a
// time) at which it fits, but not below the smallest size. measure gives the
// width and height of the text, in twips, drawn at a size in points.
double FittingPoints(const design::Label& label, const std::function<TwipsSize(double points)>& measure);

}  // namespace pirokel
