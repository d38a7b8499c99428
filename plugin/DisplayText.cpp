#include "DisplayText.h"

namespace DisplayText
{

juce::String twoDecimals (double value)
{
    return juce::String (value, 2);
}

juce::String signedTwoDecimals (double value)
{
    if (value == 0.0)
        value = 0.0; // -0.0 would otherwise read "+-0.00"

    return (value >= 0.0 ? "+" : "") + twoDecimals (value);
}

juce::String signedMilliseconds (double value)
{
    return signedTwoDecimals (value) + " ms";
}

} // namespace DisplayText
