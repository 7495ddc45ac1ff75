#include "core/LeadingNumber.h"

#include <gtest/gtest.h>

#include <optional>

namespace pirokel {
namespace {

TEST(LeadingNumberTest, TakesTheNumberAtTheStartOfSettingTexts)
{
    struct Row {
        const char* text;
        double expected;
    };
    const Row rows[] = {
        {"", 0.0},
        {"0", 0.0},
        {"1", 1.0},
        {"  1", 1.0},
        {"1 (16 colours)", 1.0},
        {"16色", 16.0},
        {"abc", 0.0},
        {"-", 0.0},
        {".", 0.0},
        {"-1200", -1200.0},
        {"+7", 7.0},
        {"-75.5", -75.5},
        {".5", 0.5},
        {"2.", 2.0},
        {"1.5e2 px", 150.0},
        {"3e", 3.0},
        {"3e+", 3.0},
        {"0x10", 0.0},
        {"inf", 0.0},
    };
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(LeadingNumber(row.text), row.expected) << '"' << row.text << '"';
}

TEST(RoundToItemNumberTest, TakesTheNearestIntegerWithHalvesToEven)
{
    struct Row {
        double value;
        std::optional<std::int16_t> expected;
    };
    const Row rows[] = {
        {0.0, 0},
        {0.4, 0},
        {0.5, 0},
        {0.6, 1},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {32767.4, 32767},
        {32767.5, std::nullopt},
        {-32768.5, -32768},
        {-32769.0, std::nullopt},
        {1e10, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RoundToItemNumber(row.value), row.expected) << row.value;
}

}  // namespace
}  // namespace pirokel
