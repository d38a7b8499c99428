#pragma once

// Number forms the window shows: two decimals, a "+" when not negative, the " ms" unit, six
// significant digits. Every form has a decimal point whatever the process's locale.

#include <juce_core/juce_core.h>

namespace DisplayText
{

/** Fixed notation with exactly `decimals` decimals in the classic locale. */
juce::String fixedDecimals (double value, int decimals);

/** Fixed notation with exactly two decimals in the classic locale ("-0.00" for -0.004). */
juce::String twoDecimals (double value);

/** At most six significant digits, without trailing zeros, in the classic locale ("5",
    "2.66667", "10.6667"), as the framework writes a number it is given no decimals for. */
juce::String sixSignificantDigits (double value);

/** "+" and the two-decimal form when the value is 0 or more, the two-decimal form alone (with
    its "-") when it is negative. Negative zero counts as zero, so it reads "+0.00". */
juce::String signedTwoDecimals (double value);

/** The signed two-decimal form followed by " ms". */
juce::String signedMilliseconds (double value);

} // namespace DisplayText
