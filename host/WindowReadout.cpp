#include "WindowReadout.h"

#include <cmath>
#include <vector>

namespace
{

/** Picks the text of the state's language. */
juce::String say (const WindowState& state, const char* spanish, const char* english)
{
    return juce::String::fromUTF8 (state.language == InterfaceLanguage::spanish ? spanish : english);
}

/** Picks the text of the state's language and alignment mode. */
juce::String sayForMode (const WindowState& state, const char* spanishDialogue, const char* englishDialogue,
                         const char* spanishMusic, const char* englishMusic)
{
    return state.mode == AlignmentMode::dialogue ? say (state, spanishDialogue, englishDialogue)
                                                 : say (state, spanishMusic, englishMusic);
}

juce::String appliedLine (const WindowState& state)
{
    const auto measured = measuredDelayMs (state);
    const auto trim = state.trimMs;

    auto line = say (state, "Aplicado: ", "Applied: ") + signedTwoDecimals (measured + trim) + " ms";
    if (std::abs (trim) > 0.001)
        line += say (state, " (medido ", " (measured ") + signedTwoDecimals (measured)
              + say (state, " ms + ajuste ", " ms + trim ") + signedTwoDecimals (trim) + " ms)";

    line += say (state, "    Polaridad: ", "    Polarity: ");
    if (state.polarityOverride > 0)
        return line + say (state, "normal (forzada)", "normal (forced)");
    if (state.polarityOverride < 0)
        return line + say (state, "invertida (forzada)", "inverted (forced)");
    return line + (state.estimate.polarity < 0 ? say (state, "invertida", "inverted") : say (state, "normal", "normal"));
}

} // namespace

WindowState readWindowState (const VeskarAudioProcessor& processor)
{
    WindowState state;
    state.estimate = processor.publishedEstimate();
    state.keyInputValid = processor.keyInputValid.load (std::memory_order_relaxed);
    state.inputStatus = static_cast<InputStatus> (processor.inputStatus.load (std::memory_order_relaxed));
    state.analyzedSamples = processor.analyzedSamples.load (std::memory_order_relaxed);
    state.preparedSampleRate = processor.preparedSampleRate.load (std::memory_order_relaxed);

    constexpr int snapshotCapacity = 4096; // the most the window copies
    std::vector<float> reference (snapshotCapacity), target (snapshotCapacity);
    state.scopeHoldsData = processor.copyPublishedScope (reference.data(), target.data(), snapshotCapacity) >= 2;

    const auto& parameters = processor.parameters;
    state.mode = ParameterReading::alignmentMode (parameters.getRawParameterValue (ParameterIds::alignmentMode));
    state.language = ParameterReading::interfaceLanguage (parameters.getRawParameterValue (ParameterIds::interfaceLanguage));
    state.trimMs = ParameterReading::delayOffsetMs (parameters.getRawParameterValue (ParameterIds::delayOffsetMs));
    state.polarityOverride = ParameterReading::polarityOverride (parameters.getRawParameterValue (ParameterIds::polarityMode));
    return state;
}

juce::String signedTwoDecimals (double value)
{
    if (value == 0.0)
        value = 0.0; // -0.0 reads as zero
    return (value >= 0.0 ? "+" : "") + juce::String (value, 2);
}

double measuredDelayMs (const WindowState& state)
{
    return state.preparedSampleRate > 0.0 ? state.estimate.refinedDelaySamples * 1000.0 / state.preparedSampleRate : 0.0;
}

bool resultsShown (const WindowState& state)
{
    if (! (state.estimate.correlation > 0.0))
        return false;
    return state.keyInputValid || state.scopeHoldsData;
}

int appliedPolarity (const WindowState& state)
{
    return state.polarityOverride != 0 ? state.polarityOverride : state.estimate.polarity;
}

juce::String statusLine (const WindowState& state)
{
    const auto score = state.estimate.correlation;

    if (! state.keyInputValid)
        return score > 0.0 && state.scopeHoldsData
                   ? appliedLine (state)
                   : sayForMode (state, "Esperando lav mono y sidechain del boom de referencia",
                                 "Waiting for mono lav and Boom Reference sidechain",
                                 "Esperando micrófono objetivo y sidechain de referencia",
                                 "Waiting for target mic and Reference Mic sidechain");

    switch (state.inputStatus)
    {
        case InputStatus::waitingForAudio:
            return sayForMode (state, "Esperando audio de diálogo", "Waiting for dialogue audio",
                               "Esperando audio musical", "Waiting for music audio");
        case InputStatus::keyInputSilent:
            return sayForMode (state, "ERROR: La entrada clave no tiene señal del boom de referencia",
                               "ERROR: Key Input has no Boom Reference signal",
                               "ERROR: La entrada clave no tiene señal del micrófono de referencia",
                               "ERROR: Key Input has no Reference Mic signal");
        case InputStatus::keyInputMatchesTarget:
            return sayForMode (state, "ERROR: La entrada clave coincide con el lav objetivo",
                               "ERROR: Key Input matches the Lav target",
                               "ERROR: La entrada clave coincide con el micrófono objetivo",
                               "ERROR: Key Input matches the target microphone");
        case InputStatus::receiving:
            break;
    }

    const auto noMatchThreshold = static_cast<std::int64_t> (std::max (2.0 * state.preparedSampleRate, 1.0));
    if (state.analyzedSamples >= noMatchThreshold && score <= 0.0)
        return sayForMode (state, "ADVERTENCIA: Boom recibido, pero sin coincidencia fiable de diálogo",
                           "WARNING: Boom received, but no reliable dialogue match",
                           "ADVERTENCIA: Referencia recibida, pero sin coincidencia estática fiable",
                           "WARNING: Reference received, but no reliable static match");
    if (score <= 0.0)
        return say (state, "Analizando referencia", "Analyzing reference");
    return appliedLine (state);
}
