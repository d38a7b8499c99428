#include "DisplayText.h"

#include <array>
#include <charconv>

namespace DisplayText
{
namespace
{
// std::to_chars writes the classic notation; the framework's number text follows the global C++
// locale, under which it writes a decimal comma and groups thousands ("48.000,00").
juce::String classicText (double value, std::chars_format format, int precision)
{
    // Room for the largest double in fixed notation with its decimals.
    std::array<char, 400> buffer {};
    const auto written = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    if (written.ec != std::errc())
        return {};
    return juce::String (buffer.data(), static_cast<size_t> (written.ptr - buffer.data()));
}
} // namespace

juce::String fixedDecimals (double value, int decimals)
{
    return classicText (value, std::chars_format::fixed, decimals);
}

juce::String twoDecimals (double value)
{
    return fixedDecimals (value, 2);
}

juce::String sixSignificantDigits (double value)
{
    return classicText (value, std::chars_format::general, 6);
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
