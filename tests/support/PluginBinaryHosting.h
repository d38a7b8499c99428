#pragma once

// The built VST3 and LV2 binaries as JUCE's own hosting finds and drives them: where each
// binary is, a home folder through which the LV2 hosting finds the bundle, loading a binary
// prepared for playback, silent blocks, and a host's look-up of the hosted instance's parameters. Needs VESKAR_VST3_BINARY, VESKAR_LV2_BUNDLE and
// VESKAR_LV2_URI defined.

#include <juce_audio_processors/juce_audio_processors.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace PluginBinaryHosting
{
/** Points HOME at a temporary folder whose .lv2/ links the built bundle: JUCE's LV2 hosting
    searches ~/.lv2 and the system folders only. Restores HOME when it goes. */
class Lv2Home
{
public:
    Lv2Home()
    {
        if (const char* home = std::getenv ("HOME"))
            previousHome = home;
        folder.getChildFile (".lv2").createDirectory();
        juce::File (VESKAR_LV2_BUNDLE).createSymbolicLink (folder.getChildFile (".lv2/quorlin-tessary.lv2"), true);
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~Lv2Home()
    {
        if (previousHome.isNotEmpty())
            setenv ("HOME", previousHome.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

private:
    // Named by the process: test processes run side by side, and a name another one picked
    // too would be deleted under it.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("veskar-lv2-home-" + juce::String (::getpid()), "", false);
    juce::String previousHome;
};

/** A plug-in format's hosting and what it takes to find the built binary with it. */
struct Format
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
    juce::String identifier;
};

inline void PrintTo (const Format& format, std::ostream* out)
{
    *out << format.name;
}

inline Format vst3Binary()
{
    const auto bundle = juce::File (VESKAR_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    return { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, bundle.getFullPathName() };
}

/** Found only while an Lv2Home lives. */
inline Format lv2Binary()
{
    return { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, VESKAR_LV2_URI };
}

inline std::vector<Format> formats()
{
    return { vst3Binary(), lv2Binary() };
}

/** The binary found and loaded through `format`'s hosting and prepared, as a host starts
    playback; null, with `error` saying why, when it cannot be. */
inline std::unique_ptr<juce::AudioPluginInstance> loadPrepared (juce::AudioPluginFormat& format, const Format& binary,
                                                                double rate, int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, binary.identifier);
    if (found.size() != 1)
    {
        error = juce::String (found.size()) + " plug-ins found in " + binary.identifier;
        return nullptr;
    }
    auto instance = format.createInstanceFromDescription (*found[0], rate, blockSize, error);
    if (instance != nullptr)
        instance->prepareToPlay (rate, blockSize);
    return instance;
}

/** Runs silent blocks through the instance: an LV2 plug-in sees a value, and the host reads
    what the plug-in changed, only with a block. */
inline void runSilentBlocks (juce::AudioPluginInstance& instance, int blockSize, int count = 1)
{
    juce::AudioBuffer<float> silence (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        silence.clear();
        instance.processBlock (silence, midi);
    }
}

/** The instance's own parameter with the given name. */
inline juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

/** A parameter (by name) and the normalised value a test gives it. */
struct Setting { const char* name; float normalised; };
} // namespace PluginBinaryHosting
