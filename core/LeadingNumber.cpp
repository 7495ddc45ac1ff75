#include "LeadingNumber.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace pirokel {

double LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const std::size_t start = i;
    auto isDigit = [&](std::size_t at) { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (isDigit(i)) { ++i; ++digits; }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (isDigit(i)) { ++i; ++digits; }
    }
    if (digits == 0)
        return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (isDigit(exponent)) {
            i = exponent;
            while (isDigit(i))
                ++i;
        }
    }
    // Only the characters taken above are converted, and from_chars reads them
    // without regard to the process locale (Qt sets it from the environment,
    // and a decimal comma there would cut "6000.5" to 6000). It takes no "+".
    const char* first = text.data() + start;
    if (*first == '+')
        ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, text.data() + i, value);
    return error == std::errc() && std::isfinite(value) ? value : 0.0;
}

std::optional<std::int16_t> RoundToItemNumber(double value)
{
    const double rounded = std::nearbyint(value);  // default rounding: halves to even
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

}  // namespace pirokel
