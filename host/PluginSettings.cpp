#include "PluginSettings.h"

#include "RenderError.h"

namespace
{

void setParameter (VeskarAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The root tag of a state block in the framework's binary XML container, or empty when the
    block is something else (an LV2 state is Turtle text). */
juce::String xmlRootTag (const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    return xml != nullptr ? xml->getTagName() : juce::String();
}

} // namespace

void applySettings (VeskarAudioProcessor& processor, const RenderOptions& options)
{
    if (options.mode)         setParameter (processor, ParameterIds::alignmentMode, static_cast<float> (*options.mode));
    if (options.language)     setParameter (processor, ParameterIds::interfaceLanguage, static_cast<float> (*options.language));
    if (options.trimMs)       setParameter (processor, ParameterIds::delayOffsetMs, static_cast<float> (*options.trimMs));
    if (options.polarity)     setParameter (processor, ParameterIds::polarityMode, static_cast<float> (*options.polarity));
    if (options.phasePercent) setParameter (processor, ParameterIds::phaseAmount, static_cast<float> (*options.phasePercent));
}

void copyParameters (juce::AudioProcessor& from, juce::AudioProcessor& to, const VeskarAudioProcessor& linked)
{
    // Only the product's own parameters are matched: the hosting layers may add controls of
    // their own (a bypass), which no host project sets here.
    const auto findByName = [] (juce::AudioProcessor& processor, const juce::String& name) -> juce::AudioProcessorParameter*
    {
        for (auto* candidate : processor.getParameters())
            if (candidate->getName (1024) == name)
                return candidate;
        return nullptr;
    };

    for (auto* own : linked.getParameters())
    {
        const auto name = own->getName (1024);
        auto* source = findByName (from, name);
        auto* destination = findByName (to, name);
        if (source == nullptr || destination == nullptr)
            throw RenderError (ExitCode::unavailable,
                               ("the loaded plug-in has no parameter '" + name + "': it is not this version of "
                                + JucePlugin_Name)
                                   .toStdString());
        destination->setValueNotifyingHost (source->getValue());
    }
}

void restoreState (juce::AudioProcessor& processor, const juce::File& stateFile, PluginBuild build)
{
    const auto name = "state file '" + stateFile.getFullPathName() + "'";
    if (! stateFile.existsAsFile())
        throw RenderError (ExitCode::noInput, (name + " does not exist").toStdString());

    juce::MemoryBlock block;
    if (! stateFile.loadFileAsData (block))
        throw RenderError (ExitCode::noInput, (name + " cannot be read").toStdString());

    if (block.isEmpty() || xmlRootTag (block) != xmlRootTag (saveState (processor)))
        throw RenderError (ExitCode::dataError,
                           (name + " is not a state saved by the " + buildName (build)
                            + " build (render with the --build that saved it)")
                               .toStdString());

    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
