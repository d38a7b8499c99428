#pragma once

// Number forms the window shows: two decimals, a "+" when not negative, the " ms" unit.

#include <juce_core/juce_core.h>

namespace DisplayText
{

/** Fixed notation with exactly two decimals in the classic locale ("-0.00" for -0.004). */
juce::String twoDecimals (double value);

/** "+" and the two-decimal form when the value is 0 or more, the two-decimal form alone (with
    its "-") when it is negative. Negative zero counts as zero, so it reads "+0.00". */
juce::String signedTwoDecimals (double value);

/** The signed two-decimal form followed by " ms". */
juce::String signedMilliseconds (double value);

} // namespace DisplayText
