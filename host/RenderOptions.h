#pragma once

// The render program's command line: which files, which build of the plug-in, which settings.

#include <ProcessorParameters.h>

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** Which build of the plug-in renders: its VST3 binary, its LV2 binary, or the processor
    linked into this program. */
enum class PluginBuild { vst3, lv2, direct };

/** Everything the command line asks for. A setting left empty keeps the value the plug-in
    already holds (its default, or what --state-in restored).

    Threading: a plain value. */
struct RenderOptions
{
    juce::File target;     // the lav: the track to align
    juce::File reference;  // the boom: fed to the key input
    juce::File output;

    std::optional<AlignmentMode> mode;
    std::optional<double> trimMs;
    std::optional<PolarityMode> polarity;
    std::optional<double> phasePercent;
    std::optional<InterfaceLanguage> language;

    int blockSize = 512;
    PluginBuild build = PluginBuild::vst3;
    juce::File pluginPath;  // the .vst3 or .lv2 bundle; empty: the one built beside this program

    juce::File stateIn;
    juce::File stateOut;

    juce::File snapshot;    // a PNG picture of the window after the render; empty: none
    int windowWidth = 660;  // the picture's size, within the window's limits
    int windowHeight = 760;

    bool json = false;
    bool help = false;
};

/** Reads the arguments (without the program name). Relative paths resolve against the current
    directory. Throws RenderError with ExitCode::usage on anything it cannot use. Allocates. */
RenderOptions parseRenderOptions (const std::vector<juce::String>& arguments);

/** The --help text. */
juce::String renderUsage();

/** "VST3", "LV2" or "direct". */
juce::String buildName (PluginBuild build);
