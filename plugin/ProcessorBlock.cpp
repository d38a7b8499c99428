#include "PluginProcessor.h"

void VeskarAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The alignment engines are not part of this build yet: every block passes the target
    // through, delayed by the reported latency.
    keyInputValid.store (false, std::memory_order_relaxed);
    passThroughDelayed (buffer);
}

void VeskarAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    passThroughDelayed (buffer);
}

void VeskarAudioProcessor::passThroughDelayed (juce::AudioBuffer<float>& buffer) noexcept
{
    if (latencyDelayLine.empty() || buffer.getNumChannels() < 1)
        return;

    auto* channel = buffer.getWritePointer (0);
    const auto length = latencyDelayLine.size();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float input = channel[i];
        channel[i] = latencyDelayLine[latencyDelayPosition];
        latencyDelayLine[latencyDelayPosition] = input;
        latencyDelayPosition = (latencyDelayPosition + 1) % length;
    }
}
