/*
 * Sets up the processor: a mono target input and output on the main bus, a mono reference on the
 * second input bus, the parameter tree, and cached raw pointers to four of its parameters. The
 * published scope vectors get their full capacity here, before any preparation.
 * isBusesLayoutSupported accepts only mono main buses together with a second input that is mono or
 * disabled.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"

namespace
{
/** The largest scope window a preparation can ask for. */
constexpr std::size_t maxScopeLength = 4096;

// Called once per parameter by the constructor, which keeps the returned pointers as members.
const std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    return tree.getRawParameterValue (id);
}
} // namespace

VeskarAudioProcessor::VeskarAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Lav objetivo", juce::AudioChannelSet::mono(), true)
                          .withOutput ("Lav alineado", juce::AudioChannelSet::mono(), true)
                          .withInput ("Boom de referencia", juce::AudioChannelSet::mono(), true)),
      parameters (*this, nullptr, "VeskarState", createParameterLayout()),
      alignmentModeValue (rawValue (parameters, ParameterIds::alignmentMode)),
      delayOffsetMsValue (rawValue (parameters, ParameterIds::delayOffsetMs)),
      polarityModeValue (rawValue (parameters, ParameterIds::polarityMode)),
      phaseAmountValue (rawValue (parameters, ParameterIds::phaseAmount))
{
    publishedReference.reserve (maxScopeLength);
    publishedTarget.reserve (maxScopeLength);
}

VeskarAudioProcessor::~VeskarAudioProcessor() = default;

const juce::String VeskarAudioProcessor::getName() const
{
    return "Quorlin Tessary";
}

juce::AudioProcessorEditor* VeskarAudioProcessor::createEditor()
{
    return new VeskarAudioProcessorEditor (*this);
}

bool VeskarAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto disabled = juce::AudioChannelSet::disabled();

    // An empty bus list reads as disabled and so fails the mono check below.
    const auto mainInput = layouts.inputBuses.isEmpty() ? disabled : layouts.inputBuses.getReference (0);
    const auto mainOutput = layouts.outputBuses.isEmpty() ? disabled : layouts.outputBuses.getReference (0);
    // With fewer than two input buses there is no key input, and the layout is refused.
    if (mainInput != mono || mainOutput != mono || layouts.inputBuses.size() < 2)
        return false;

    const auto& keyInput = layouts.inputBuses.getReference (1);
    return keyInput.isDisabled() || keyInput == mono;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VeskarAudioProcessor();
}
