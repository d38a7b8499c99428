#pragma once

// Loading the plug-in the way a host does: its VST3 or LV2 binary through JUCE's hosting.

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The bundle that --build vst3 or lv2 loads when --plugin names none: the one built beside
    this program. */
juce::File defaultBundle (PluginBuild build);

/** A plug-in binary loaded through JUCE's hosting, with what its instance relies on: the
    format that loaded it and, for LV2, the search folder that names its bundle.

    Threading: message thread. */
class LoadedPlugin
{
public:
    /** Loads the plug-in from a VST3 or LV2 bundle and checks that it is this product. Throws
        RenderError (ExitCode::unavailable) when the bundle is missing, does not load, or holds
        another plug-in. Allocates. */
    LoadedPlugin (PluginBuild build, const juce::File& bundle, double sampleRate, int blockSize);
    ~LoadedPlugin();

    juce::AudioPluginInstance& instance() noexcept { return *pluginInstance; }

private:
    juce::File lv2Home; // empty for VST3
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> pluginInstance;

    JUCE_DECLARE_NON_COPYABLE (LoadedPlugin)
};
