/*
 * Takes one snapshot of what the editor reads from the processor, then derives its readouts
 * through the same MeasurementDisplay and EditorTexts rules the window uses. readWindowState must
 * run after the render. The other functions work only on the value it returns, so they can be
 * called in any order and as often as needed.
 */
#include "WindowReadout.h"

#include <MeasurementDisplay.h>

#include <vector>

namespace
{

bool spanish (const WindowState& state)
{
    // Any language other than Spanish counts as not Spanish.
    return state.language == InterfaceLanguage::spanish;
}

} // namespace

WindowState readWindowState (const VeskarAudioProcessor& processor)
{
    WindowState state;
    state.estimate = processor.publishedEstimate();
    // Each relaxed load stands alone, so the fields are not guaranteed to come from the same
    // moment of publication.
    state.keyInputValid = processor.keyInputValid.load (std::memory_order_relaxed);
    state.inputStatus = static_cast<InputStatus> (processor.inputStatus.load (std::memory_order_relaxed));
    state.analyzedSamples = processor.analyzedSamples.load (std::memory_order_relaxed);
    state.preparedSampleRate = processor.preparedSampleRate.load (std::memory_order_relaxed);

    // The scope is copied only to learn how many samples it holds; the buffers are thrown away
    // afterwards.
    constexpr int snapshotCapacity = 4096; // the most the window copies
    std::vector<float> reference (snapshotCapacity), target (snapshotCapacity);
    // True when the copy returns 2 or more samples; a count of 0 or 1 counts as no data.
    state.scopeHoldsData = processor.copyPublishedScope (reference.data(), target.data(), snapshotCapacity) >= 2;

    const auto& parameters = processor.parameters;
    state.mode = ParameterReading::alignmentMode (parameters.getRawParameterValue (ParameterIds::alignmentMode));
    state.language = ParameterReading::interfaceLanguage (parameters.getRawParameterValue (ParameterIds::interfaceLanguage));
    state.trimMs = ParameterReading::delayOffsetMs (parameters.getRawParameterValue (ParameterIds::delayOffsetMs));
    state.polarityMode = ParameterReading::polarityMode (parameters.getRawParameterValue (ParameterIds::polarityMode));
    return state;
}

double measuredDelayMs (const WindowState& state)
{
    // Uses the refined fractional delay rather than the whole-sample delay.
    return MeasurementDisplay::measuredDelayMs (state.estimate.refinedDelaySamples, state.preparedSampleRate);
}

bool resultsShown (const WindowState& state)
{
    return MeasurementDisplay::resultsShown (state.estimate.correlation, state.keyInputValid, state.scopeHoldsData);
}

int appliedPolarity (const WindowState& state)
{
    return MeasurementDisplay::appliedPolarityIsInverted (state.polarityMode, state.estimate.polarity) ? -1 : +1;
}

juce::String statusLine (const WindowState& state)
{
    MeasurementDisplay::StatusInputs inputs;
    inputs.keyInputValid = state.keyInputValid;
    inputs.inputStatus = static_cast<int> (state.inputStatus);
    inputs.score = state.estimate.correlation;
    inputs.scopesHoldData = state.scopeHoldsData;
    inputs.analysedSamples = state.analyzedSamples;
    inputs.sampleRate = state.preparedSampleRate;
    // The state keeps a single score, so the current and latest scores are the same value.
    inputs.latestScore = state.estimate.correlation;

    // A status message chosen from the input checks takes the place of the applied line, worded
    // for the dialogue or the music mode.
    if (const auto message = MeasurementDisplay::chooseStatus (inputs))
        return EditorTexts::statusMessage (*message, spanish (state), state.mode == AlignmentMode::dialogue);

    // Otherwise the line reports what is applied: the measured delay, the trim and the polarity in
    // effect.
    return EditorTexts::appliedLine (spanish (state), measuredDelayMs (state), state.trimMs,
                                     MeasurementDisplay::appliedPolarity (state.polarityMode, state.estimate.polarity));
}
