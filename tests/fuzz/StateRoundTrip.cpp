/*
 * Checks one block of bytes, on fresh processors, against the properties StateRoundTrip.h lists.
 * faultIn restores the bytes into one processor and checks every parameter against its range. It
 * then asks SavedState::readState whether the bytes are the processor's own kind of state. If they
 * are not, the processor must hold the same values and save the same block as before the restore.
 * If they are, the block it now saves is restored into a second processor, which must reach the
 * same raw values and save that block again unchanged. Each check returns a message at the first
 * fault, otherwise an empty string.
 */
#include "StateRoundTrip.h"

#include "PluginProcessor.h"
#include "SavedState.h"

#include <cmath>
#include <limits>
#include <vector>

namespace StateRoundTrip
{
namespace
{
// Raw values in the order of ParameterIds::all, so the lists of two processors compare element by
// element.
std::vector<float> parameterValues (VeskarAudioProcessor& processor)
{
    std::vector<float> values;
    for (const auto* id : ParameterIds::all)
        values.push_back (processor.parameters.getRawParameterValue (id)->load());
    return values;
}

juce::MemoryBlock savedBlock (VeskarAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (VeskarAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Used only to build messages: the block unpacked from the framework's binary XML wrapper, or a
// marker when it holds no XML.
std::string xmlTextOf (const juce::MemoryBlock& saved)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    return xml == nullptr ? std::string ("(no XML)") : xml->toString().toStdString();
}

// Two checks per parameter. The raw value must be finite and between the range's start and end; a
// NaN fails every comparison, so the negated test catches it. The normalised value must lie in
// 0..1. The first parameter that fails decides the message.
std::string rangeFault (VeskarAudioProcessor& processor)
{
    for (const auto* id : ParameterIds::all)
    {
        const auto* parameter = processor.parameters.getParameter (id);
        const auto raw = processor.parameters.getRawParameterValue (id)->load();
        const auto& range = parameter->getNormalisableRange();
        if (! (std::isfinite (raw) && raw >= range.start && raw <= range.end))
            return std::string ("parameter ") + id + " was restored to " + std::to_string (raw) + ", outside its range";
        const auto normalised = parameter->getValue();
        if (! (normalised >= 0.0f && normalised <= 1.0f))
            return std::string ("parameter ") + id + " has the normalised value " + std::to_string (normalised);
    }
    return {};
}

// Decides what counts as our state: readState must return a valid tree for the bytes, given the
// type of the processor's own state tree.
bool isOurState (VeskarAudioProcessor& processor, const void* data, int sizeInBytes)
{
    return SavedState::readState (data, sizeInBytes, processor.parameters.state.getType()).isValid();
}
} // namespace

std::string faultIn (const void* data, std::size_t size)
{
    // setStateInformation takes an int, so a larger size is clamped to the int maximum instead of
    // being cast to a wrong count; 2^32 + 10 bytes become 2147483647.
    const auto sizeInBytes = static_cast<int> (std::min<std::size_t> (size, std::numeric_limits<int>::max()));

    VeskarAudioProcessor restored;
    // Saved before the restore, as the baseline that a block which is not our state must leave
    // unchanged.
    const auto blockBefore = savedBlock (restored);
    const auto valuesBefore = parameterValues (restored);
    restored.setStateInformation (data, sizeInBytes);

    if (auto fault = rangeFault (restored); ! fault.empty())
        return fault;

    // Saved in both cases: for a foreign block it is compared with the baseline, and for our state
    // it is the block that is reloaded.
    const auto saved = savedBlock (restored);
    if (! isOurState (restored, data, sizeInBytes))
    {
        if (parameterValues (restored) != valuesBefore || saved != blockBefore)
            return "a block that is not a saved state changed the processor";
        return {};
    }

    // A second, fresh processor, so the reload starts from defaults and not from values the first
    // restore left behind.
    VeskarAudioProcessor reloaded;
    restore (reloaded, saved);
    if (parameterValues (reloaded) != parameterValues (restored))
        return "the saved block of a restored state restores to other parameter values";
    if (const auto savedAgain = savedBlock (reloaded); savedAgain != saved)
        return "the saved block of a restored state does not save back byte for byte:\n"
               + xmlTextOf (saved) + "\nbecame\n" + xmlTextOf (savedAgain);
    return {};
}
} // namespace StateRoundTrip
