// Numbers read from setting texts. The parse is lenient on purpose: a value
// edited by hand to "1 (16 colours)" still reads as 1, and text that does not
// start with a number reads as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pirokel {

// The number at the start of text (blanks before it skipped, an optional sign,
// digits, an optional fraction and exponent); 0 when there is none.
double LeadingNumber(std::string_view text);

// The nearest 16-bit integer, halves going to the even neighbour; none when
// the value lies outside the 16-bit range.
std::optional<std::int16_t> RoundToItemNumber(double value);

}  // namespace pirokel
