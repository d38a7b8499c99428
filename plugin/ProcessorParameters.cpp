#include "ProcessorParameters.h"

#include "DisplayText.h"

#include <algorithm>
#include <cmath>

namespace
{
/** A float parameter's value text as the framework writes it by default (the value with as many
    decimals as its interval has), but with a decimal point under every locale: the framework's
    writer follows the global C++ locale while its reader stops at a comma, so a host showing
    "-1,50" would set -1 when the text is typed back. */
juce::AudioParameterFloatAttributes withClassicValueText (const char* unit, int decimals)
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

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using juce::String;
    const auto id = [] (const char* name) { return juce::ParameterID { name, ParameterIds::version }; };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        id (ParameterIds::alignmentMode), "Modo",
        juce::StringArray { String::fromUTF8 ("Diálogo"), String::fromUTF8 ("Música") }, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        id (ParameterIds::interfaceLanguage), "Idioma",
        juce::StringArray { String::fromUTF8 ("Español"), "English" }, 0));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        id (ParameterIds::delayOffsetMs), "Ajuste de retardo",
        juce::NormalisableRange<float> (-20.0f, 20.0f, 0.01f, 1.0f), 0.0f, withClassicValueText ("ms", 2)));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        id (ParameterIds::polarityMode), "Polaridad",
        juce::StringArray { String::fromUTF8 ("Automática"), "Normal", "Invertida" }, 0));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        id (ParameterIds::phaseAmount), "Cantidad de fase",
        juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f), 100.0f, withClassicValueText ("%", 1)));
    return layout;
}

namespace ParameterReading
{
namespace
{
/** The raw value widened to double, or the fallback when it is missing or not finite. */
double rawOr (const std::atomic<float>* raw, double fallback) noexcept
{
    if (raw == nullptr)
        return fallback;
    const double value = raw->load (std::memory_order_relaxed);
    return std::isfinite (value) ? value : fallback;
}
} // namespace

AlignmentMode alignmentMode (const std::atomic<float>* raw) noexcept
{
    return rawOr (raw, 0.0) >= 0.5 ? AlignmentMode::music : AlignmentMode::dialogue;
}

InterfaceLanguage interfaceLanguage (const std::atomic<float>* raw) noexcept
{
    return rawOr (raw, 0.0) >= 0.5 ? InterfaceLanguage::english : InterfaceLanguage::spanish;
}

double delayOffsetMs (const std::atomic<float>* raw) noexcept
{
    return rawOr (raw, 0.0);
}

int polarityOverride (const std::atomic<float>* raw) noexcept
{
    // std::round takes halves away from zero.
    const double rounded = std::round (rawOr (raw, 0.0));
    if (rounded == static_cast<double> (PolarityMode::normal))
        return +1;
    if (rounded == static_cast<double> (PolarityMode::inverted))
        return -1;
    return 0;
}

PolarityMode polarityMode (const std::atomic<float>* raw) noexcept
{
    switch (polarityOverride (raw))
    {
        case +1: return PolarityMode::normal;
        case -1: return PolarityMode::inverted;
        default: return PolarityMode::automatic;
    }
}

double phaseAmount (const std::atomic<float>* raw) noexcept
{
    return std::clamp (rawOr (raw, 100.0) / 100.0, 0.0, 1.0);
}
} // namespace ParameterReading
