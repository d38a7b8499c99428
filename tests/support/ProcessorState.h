#pragma once

// A processor's parameter values, and its state saved and restored as a host does.

#include "PluginProcessor.h"

#include <array>
#include <iterator>

namespace ProcessorState
{
/** The raw values, in the order of ParameterIds::all. */
using Values = std::array<float, std::size (ParameterIds::all)>;

inline Values parameterValues (VeskarAudioProcessor& processor)
{
    Values values {};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = processor.parameters.getRawParameterValue (ParameterIds::all[i])->load();
    return values;
}

inline juce::MemoryBlock saved (VeskarAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restore (VeskarAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace ProcessorState
