/*
 * Reads typed numbers in two layers: typed trims white space, drops the unit suffix and one '+',
 * and turns a lone decimal comma into a point. It then passes the rest to strict, which accepts
 * only a whole, finite from_chars number.
 */
#include "TypedNumber.h"

#include <charconv>
#include <cmath>

namespace TypedNumber
{

std::optional<double> strict (std::string_view text)
{
    // std::from_chars reads "nan" and "inf" as numbers and stops before whatever follows the
    // number, so both are checked here.
    double value = 0.0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<double> typed (const juce::String& text, const juce::String& unit)
{
    auto number = text.trim();
    if (unit.isNotEmpty() && number.endsWithIgnoreCase (unit))
        number = number.dropLastCharacters (unit.length()).trimEnd();
    if (number.startsWithChar ('+'))
    {
        number = number.substring (1);
        if (number.startsWithChar ('-'))
            return std::nullopt;
    }
    if (number.containsChar (','))
    {
        if (number.containsChar ('.'))
            return std::nullopt;
        // "2,5 dB" with unit "dB" becomes "2,5", then "2.5", then 2.5; "1,000.5" holds both
        // characters and is refused.
        number = number.replaceCharacter (',', '.');
    }
    return strict (number.toStdString());
}

} // namespace TypedNumber
