/*
 * Checks how texts from the settings become numbers and how numbers become item numbers. One table
 * of texts is run through LeadingNumber twice, under the locale the test starts with and under one
 * with a decimal comma, and must give the same values. RoundToItemNumber has its own table, where
 * no value means that the number does not fit 16 bits.
 */
#include "core/LeadingNumber.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace pirokel {
namespace {

struct LeadingNumberRow {
    const char* text;
    double expected;
};

const LeadingNumberRow leadingNumberRows[] = {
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
    {"6000.5", 6000.5},
    {".5", 0.5},
    {"2.", 2.0},
    {"1,5", 1.0},
    {"1.5e2 px", 150.0},
    {"3e", 3.0},
    {"3e+", 3.0},
    {"0x10", 0.0},
    {"inf", 0.0},
    {"1e999", 0.0},
};

TEST(LeadingNumberTest, TakesTheNumberAtTheStartOfSettingTexts)
{
    for (const LeadingNumberRow& row : leadingNumberRows)
        EXPECT_DOUBLE_EQ(LeadingNumber(row.text), row.expected) << '"' << row.text << '"';
}

// Qt sets the process locale from the environment; a decimal comma there
// must not change what a setting reads as.
TEST(LeadingNumberTest, ReadsTheSameUnderACommaDecimalLocale)
{
    // Copies the locale's name, since a later setlocale call may overwrite the returned string.
    // The destructor puts it back on the early returns too.
    struct RestoredLocale {
        std::string name = std::setlocale(LC_ALL, nullptr);
        ~RestoredLocale() { std::setlocale(LC_ALL, name.c_str()); }
    } restored;
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (scripts/install-test-deps.sh makes it)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    for (const LeadingNumberRow& row : leadingNumberRows)
        EXPECT_DOUBLE_EQ(LeadingNumber(row.text), row.expected) << '"' << row.text << '"';
}

TEST(RoundToItemNumberTest, TakesTheNearestIntegerWithHalvesToEven)
{
    struct Row {
        double value;
        std::optional<std::int16_t> expected;
    };
    // Halves go to the even neighbour before the range counts: 32767.5 becomes 32768 and does not
    // fit, while -32768.5 becomes -32768 and does.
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
