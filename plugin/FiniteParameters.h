#pragma once

// The framework's float and choice parameters, corrected where values enter them from outside.
//
// What they correct, and why. The framework reads a host's NaN (a VST3 normalised value, an LV2
// control port, automation) through the parameter's range as NaN, stores it, and hands it to
// every listener; the window's slider, given NaN, posts an update to itself for ever (NaN never
// equals itself), freezing the host's message thread. Its text reading takes "nan" as NaN,
// "2,5" as 2 and "abc" as 0, and a choice takes any unknown text as its first choice.
//
// - A NaN, normalised or in the parameter's own units, reads as the parameter's default: the
//   value the processor already reads in place of one. The rule sits in the range because each
//   listener (the window's controls, the VST3 controller) converts the host's raw value through
//   it on its own, so only there do the parameter and every view of it agree on one number
//   without knowing the value before. An infinity is held at the nearer end of the range, as the
//   framework holds every value beyond it. (A build with the framework's assertions on still
//   reports such a value on its way in.)
// - Text sets the number it spells (or the choice it names); any other text gives the current
//   value back, so a typed mistake leaves the value as it was.

#include <juce_audio_processors/juce_audio_processors.h>

/** A float parameter with the label `unit`, whose text is the value with `decimals` decimals and
    a decimal point under every locale, and which reads typed numbers through TypedNumber. */
class FiniteFloatParameter : public juce::AudioParameterFloat
{
public:
    FiniteFloatParameter (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> range,
                          float defaultValue, const juce::String& unit, int decimals);

private:
    float getValueForText (const juce::String& text) const override;
};

/** A choice parameter whose text is a choice's name, read in any letter case. */
class FiniteChoiceParameter : public juce::AudioParameterChoice
{
public:
    FiniteChoiceParameter (const juce::ParameterID& id, const juce::String& name, const juce::StringArray& choices,
                           int defaultIndex);

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return finiteRange; }

private:
    float getValueForText (const juce::String& text) const override;

    // The framework's choice range keeps its own mapping private; this one answers through it.
    const juce::NormalisableRange<float> finiteRange;
};
