/*
 * Checks millisecond and two-decimal formatting for sign, rounding and the unit suffix.
 */
#include "DisplayText.h"

#include <gtest/gtest.h>

TEST (DisplayText, signedMillisecondsCarryAPlusWhenNotNegative)
{
    struct Case { double value; const char* text; };
    // Exact binary halves 0.125 and 0.375 go to the even digit, and the plus sign follows the
    // value's sign, not the rounded text.
    const Case cases[] = {
        { 0.0, "+0.00 ms" },  { -0.0, "+0.00 ms" },   { -0.004, "-0.00 ms" }, { 1.234, "+1.23 ms" },
        { -1.25, "-1.25 ms" }, { 0.125, "+0.12 ms" }, { 0.375, "+0.38 ms" },  { 20.0, "+20.00 ms" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DisplayText::signedMilliseconds (c.value), juce::String (c.text)) << c.value;

    EXPECT_EQ (DisplayText::twoDecimals (0.349), "0.35");
    EXPECT_EQ (DisplayText::twoDecimals (-0.004), "-0.00");
}
