#include "FiniteParameters.h"

#include "DisplayText.h"
#include "TypedNumber.h"

#include <cmath>

namespace
{
/** The same range, mapping through `range` itself, with a NaN read as `defaultValue` in every
    conversion. */
juce::NormalisableRange<float> withDefaultForNaN (const juce::NormalisableRange<float>& range, float defaultValue)
{
    juce::NormalisableRange<float> finite {
        range.start, range.end,
        [range, defaultValue] (float, float, float proportion)
        { return std::isnan (proportion) ? defaultValue : range.convertFrom0to1 (proportion); },
        [range, defaultValue] (float, float, float value)
        { return range.convertTo0to1 (std::isnan (value) ? defaultValue : value); },
        [range, defaultValue] (float, float, float value)
        { return std::isnan (value) ? defaultValue : range.snapToLegalValue (value); }
    };
    finite.interval = range.interval;
    finite.skew = range.skew;
    finite.symmetricSkew = range.symmetricSkew;
    return finite;
}

/** The framework's default value text (as many decimals as the interval has), written with a
    decimal point under every locale: its writer follows the global C++ locale while its
    reader stops at a comma, so a host showing "-1,50" would set -1 when the text is typed back. */
juce::AudioParameterFloatAttributes classicValueText (const juce::String& unit, int decimals)
{
    return juce::AudioParameterFloatAttributes()
        .withLabel (unit)
        .withStringFromValueFunction ([decimals] (float value, int maximumLength)
                                      {
                                          const auto text = DisplayText::fixedDecimals (value, decimals);
                                          return maximumLength > 0 ? text.substring (0, maximumLength) : text;
                                      });
}
} // namespace

FiniteFloatParameter::FiniteFloatParameter (const juce::ParameterID& id, const juce::String& name,
                                            juce::NormalisableRange<float> range, float defaultValue,
                                            const juce::String& unit, int decimals)
    : juce::AudioParameterFloat (id, name, withDefaultForNaN (range, defaultValue), defaultValue,
                                 classicValueText (unit, decimals))
{
}

float FiniteFloatParameter::getValueForText (const juce::String& text) const
{
    if (const auto number = TypedNumber::typed (text, getLabel()))
        return convertTo0to1 (static_cast<float> (*number));
    return convertTo0to1 (get());
}

FiniteChoiceParameter::FiniteChoiceParameter (const juce::ParameterID& id, const juce::String& name,
                                              const juce::StringArray& choicesToUse, int defaultIndex)
    : juce::AudioParameterChoice (id, name, choicesToUse, defaultIndex),
      finiteRange (withDefaultForNaN (juce::AudioParameterChoice::getNormalisableRange(), static_cast<float> (defaultIndex)))
{
}

float FiniteChoiceParameter::getValueForText (const juce::String& text) const
{
    const auto index = choices.indexOf (text.trim(), true);
    return convertTo0to1 (static_cast<float> (index >= 0 ? index : getIndex()));
}
