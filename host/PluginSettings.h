#pragma once

// Putting the user's settings into the plug-in as a host does: the saved state block first,
// then each setting given on the command line.

#include "RenderOptions.h"

#include <PluginProcessor.h>

#include <juce_audio_processors/juce_audio_processors.h>

/** Sets each parameter that the options name on the linked processor, in its own units (the
    parameter snaps it to its step). Message thread. */
void applySettings (VeskarAudioProcessor& processor, const RenderOptions& options);

/** Copies the value of each of the linked processor's parameters from one instance of the
    plug-in to another (one of them usually the linked processor itself), matched by name, as
    normalised values. Throws RenderError (ExitCode::unavailable) when either lacks one of them
    (the binary is another plug-in or another version). Message thread. */
void copyParameters (juce::AudioProcessor& from, juce::AudioProcessor& to, const VeskarAudioProcessor& linked);

/** Restores a state block saved by --state-out into the processor. Throws RenderError:
    ExitCode::noInput when the file is missing or unreadable, ExitCode::dataError when it is
    not a state this build saves (the formats differ between builds: a VST3 state holds the
    VST3 wrapper's chunk). Message thread; allocates. */
void restoreState (juce::AudioProcessor& processor, const juce::File& stateFile, PluginBuild build);

/** The state block a host project would save for the processor. Allocates. */
juce::MemoryBlock saveState (juce::AudioProcessor& processor);
