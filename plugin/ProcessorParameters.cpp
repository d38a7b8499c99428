/*
 * Builds the layout the parameter tree is made from and turns raw atomic parameter values into
 * typed settings. createParameterLayout adds the five parameters in the order of
 * ParameterIds::all, each tagged with ParameterIds::version. Each ParameterReading function reads
 * its value through rawOr, which swaps in a fallback for a null pointer or a non-finite value. It
 * then maps the value to an enum, an integer override or a clamped fraction. polarityMode is
 * derived from polarityOverride, so the two agree on which raw values mean normal, inverted or
 * automatic.
 */
#include "ProcessorParameters.h"

#include "FiniteParameters.h"

#include <algorithm>
#include <cmath>

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using juce::String;
    const auto id = [] (const char* name) { return juce::ParameterID { name, ParameterIds::version }; };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<FiniteChoiceParameter> (
        id (ParameterIds::alignmentMode), "Modo",
        juce::StringArray { String::fromUTF8 ("Diálogo"), String::fromUTF8 ("Música") }, 0));
    layout.add (std::make_unique<FiniteChoiceParameter> (
        id (ParameterIds::interfaceLanguage), "Idioma",
        juce::StringArray { String::fromUTF8 ("Español"), "English" }, 0));
    // Runs from -20 to 20 ms in 0.01 ms steps with a linear skew. The default of 0 sits at the
    // centre, and values show two decimals.
    layout.add (std::make_unique<FiniteFloatParameter> (
        id (ParameterIds::delayOffsetMs), "Ajuste de retardo",
        juce::NormalisableRange<float> (-20.0f, 20.0f, 0.01f, 1.0f), 0.0f, "ms", 2));
    layout.add (std::make_unique<FiniteChoiceParameter> (
        id (ParameterIds::polarityMode), "Polaridad",
        juce::StringArray { String::fromUTF8 ("Automática"), "Normal", "Invertida" }, 0));
    // The default of 100 % reads back through phaseAmount as the full share of 1.0.
    layout.add (std::make_unique<FiniteFloatParameter> (
        id (ParameterIds::phaseAmount), "Cantidad de fase",
        juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f), 100.0f, "%", 1));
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
    // Choice values arrive as float indices, and anything at or above 0.5 reads as the second
    // choice. A raw 1.0 gives music, while 0.0, null or NaN gives dialogue.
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
    // For example, a raw 1.4 rounds to 1 and gives +1, and 1.5 rounds to 2 and gives -1. A rounded
    // 0, any rounded value outside 0..2, or a missing value gives 0.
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
    // The fallback of 100 makes a missing or non-finite amount read as 1.0. A raw 50 reads as 0.5,
    // and values outside 0..100 are clamped.
    return std::clamp (rawOr (raw, 100.0) / 100.0, 0.0, 1.0);
}
} // namespace ParameterReading
