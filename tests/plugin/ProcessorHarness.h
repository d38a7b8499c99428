#pragma once

// Drives a VeskarAudioProcessor directly, as a host's audio thread would, and looks at the
// members the host cannot see.

#include "PluginProcessor.h"

#include <algorithm>
#include <cstddef>
#include <vector>

struct VeskarAudioProcessorInspector
{
    const VeskarAudioProcessor& p;

    bool hasEngines() const
    {
        return std::all_of (p.aligners.begin(), p.aligners.end(), [] (auto& a) { return a != nullptr; })
            && std::all_of (p.spectralAligners.begin(), p.spectralAligners.end(), [] (auto& s) { return s != nullptr; });
    }
    bool hasNoEngines() const
    {
        return std::all_of (p.aligners.begin(), p.aligners.end(), [] (auto& a) { return a == nullptr; })
            && std::all_of (p.spectralAligners.begin(), p.spectralAligners.end(), [] (auto& s) { return s == nullptr; });
    }
    std::size_t chunkCapacity() const { return p.alignedScratch.size(); }
    std::size_t delayLineLength() const { return p.referenceDelayLine.size(); }
    bool chunkBuffersMatch() const
    {
        const auto n = p.alignedScratch.size();
        return p.delayedReference.size() == n && p.delayedTarget.size() == n && p.processedOut.size() == n;
    }
    int scopeLength() const { return p.scopeLength; }
    std::size_t scopeRingSize() const { return p.scopeRingReference.size(); }
    double spectralAmount (AlignmentMode mode) const { return p.spectralAligners[static_cast<std::size_t> (mode)]->amount; }
};

namespace ProcessorHarness
{
inline void setParameter (VeskarAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Runs target (main input) and key (key input) through the processor in blocks of the given
    sizes, cycling through them, and returns the output. With the key bus disabled the buffer
    holds only the target channel. */
inline std::vector<float> run (VeskarAudioProcessor& processor, const std::vector<float>& target,
                               const std::vector<float>& key, std::vector<int> blockSizes)
{
    const bool keyEnabled = processor.getChannelCountOfBus (true, 1) > 0;
    std::vector<float> output (target.size());
    juce::AudioBuffer<float> buffer (2, *std::max_element (blockSizes.begin(), blockSizes.end()));
    juce::MidiBuffer midi;
    std::size_t position = 0;
    for (std::size_t block = 0; position < target.size(); ++block)
    {
        const auto n = std::min (static_cast<std::size_t> (blockSizes[block % blockSizes.size()]), target.size() - position);
        buffer.setSize (keyEnabled ? 2 : 1, static_cast<int> (n), false, false, true);
        std::copy_n (target.data() + position, n, buffer.getWritePointer (0));
        if (keyEnabled)
            std::copy_n (key.data() + position, n, buffer.getWritePointer (1));
        processor.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, output.data() + position);
        position += n;
    }
    return output;
}

inline std::vector<float> run (VeskarAudioProcessor& processor, const std::vector<float>& target,
                               const std::vector<float>& key, int blockSize = 512)
{
    return run (processor, target, key, std::vector<int> { blockSize });
}

/** Disables or enables the key-input bus through the framework, as a host does. */
inline bool setKeyInputEnabled (VeskarAudioProcessor& processor, bool enabled)
{
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (1) = enabled ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::disabled();
    return processor.setBusesLayout (layout);
}
} // namespace ProcessorHarness
