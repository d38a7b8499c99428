#include "PluginSettings.h"

#include "RenderError.h"
#include "SavedState.h"

#include <algorithm>

namespace
{

void setParameter (VeskarAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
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

void copyParameters (const VeskarAudioProcessor& linked, juce::AudioProcessor& binary)
{
    for (auto* own : linked.getParameters())
    {
        // Matched among the binary's parameters by name: its hosting layer numbers them its own
        // way and may add a control of its own (a bypass), which stays as it is.
        const auto name = own->getName (1024);
        const auto& hosted = binary.getParameters();
        const auto match = std::find_if (hosted.begin(), hosted.end(),
                                         [&] (auto* candidate) { return candidate->getName (1024) == name; });
        if (match == hosted.end())
            throw RenderError (ExitCode::unavailable,
                               ("the loaded plug-in has no parameter '" + name + "': it is not this version of "
                                + JucePlugin_Name)
                                   .toStdString());
        (*match)->setValueNotifyingHost (own->getValue());
    }
}

void restoreState (VeskarAudioProcessor& processor, const juce::File& stateFile)
{
    const auto name = "state file '" + stateFile.getFullPathName() + "'";
    if (! stateFile.existsAsFile())
        throw RenderError (ExitCode::noInput, (name + " does not exist").toStdString());

    juce::MemoryBlock block;
    if (! stateFile.loadFileAsData (block))
        throw RenderError (ExitCode::noInput, (name + " cannot be read").toStdString());

    // The plug-in's own reading: it keeps crafted markup away from the framework's parser, and a
    // block it would ignore must not render as if it had been restored.
    if (! SavedState::readState (block.getData(), static_cast<int> (block.getSize()), processor.parameters.state.getType()).isValid())
        throw RenderError (ExitCode::dataError,
                           (name + " is not a state saved by " + JucePlugin_Name + " (--state-out)").toStdString());

    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock saveState (VeskarAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
