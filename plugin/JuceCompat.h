#pragma once

// The one place that knows which JUCE it is built against. The product targets JUCE 8; this
// machine has JUCE 7.0.5. Each adapter below gives the JUCE 8 behaviour the code relies on.

#include <juce_core/juce_core.h>
#if JUCE_MODULE_AVAILABLE_juce_graphics
 #include <juce_graphics/juce_graphics.h>
#endif

#include <algorithm>
#include <cmath>
#include <limits>

namespace VeskarCompat
{

/** JUCE 8's approximate comparison with its default tolerances: equal when the difference is at
    most the smallest normal number or at most epsilon times the larger magnitude; non-finite
    values compare exactly. (7.0.5's version fails for negative values and for inf == inf.) */
template <typename Type>
bool approximatelyEqual (Type a, Type b)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::approximatelyEqual (a, b);
#else
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<Type>::min()
        || difference <= std::numeric_limits<Type>::epsilon() * std::max (std::abs (a), std::abs (b));
#endif
}

#if JUCE_MODULE_AVAILABLE_juce_graphics // only where the graphics module is compiled in
/** JUCE 8's `juce::Font (juce::FontOptions (height, juce::Font::plain))` with an optional extra
    kerning factor: the default typeface, plain, never bold. */
inline juce::Font plainFont (float height, float extraKerningFactor = 0.0f)
{
#if JUCE_MAJOR_VERSION >= 8
    juce::Font font (juce::FontOptions (height, juce::Font::plain));
#else
    juce::Font font (height, juce::Font::plain);
#endif
    return extraKerningFactor != 0.0f ? font.withExtraKerningFactor (extraKerningFactor) : font;
}
#endif

} // namespace VeskarCompat
