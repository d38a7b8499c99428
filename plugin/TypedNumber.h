#pragma once

// Numbers as people type them: into the window's trim box, a host's text entry for a parameter,
// or the render program's options. Each reader answers with a finite number or with nothing, so
// no "nan", "inf", overflow or half-read text ever becomes a value.

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

namespace TypedNumber
{

/** The finite number that the whole text spells in the classic notation (digits, an optional
    leading "-", a decimal point, an exponent), or nothing: no white space, unit, sign "+",
    hexadecimal, "nan", "inf" or number beyond a double's range. */
std::optional<double> strict (std::string_view text);

/** The number a person typed for a value in `unit`: white space around it, a "+" before it and
    the unit after it (with or without a space) are allowed, and a decimal comma reads as a
    point ("2,5" is 2.5), as the window's Spanish reader writes one. Anything else, a text with
    both a comma and a point among them, is nothing. */
std::optional<double> typed (const juce::String& text, const juce::String& unit);

} // namespace TypedNumber
