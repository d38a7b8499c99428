#pragma once

// Putting the user's settings into the plug-in as a host does: the saved state block first,
// then each setting given on the command line.

#include "RenderOptions.h"

#include <PluginProcessor.h>

#include <juce_audio_processors/juce_audio_processors.h>

/** Sets each parameter that the options name on the linked processor, in its own units (the
    parameter snaps it to its step). Message thread. */
void applySettings (VeskarAudioProcessor& processor, const RenderOptions& options);

/** Sets every parameter of a loaded binary to the linked processor's value, matched by name,
    as normalised values, the way a host sets parameters. Throws RenderError
    (ExitCode::unavailable) when the binary lacks one of them (it is another plug-in or another
    version). Message thread. */
void copyParameters (const VeskarAudioProcessor& linked, juce::AudioProcessor& binary);

/** Restores a state block saved by --state-out. Throws RenderError: ExitCode::noInput when
    the file is missing or unreadable, ExitCode::dataError when it is not this plug-in's state.
    Message thread; allocates. */
void restoreState (VeskarAudioProcessor& processor, const juce::File& stateFile);

/** The plug-in's state block, as the plug-in hands it to a host project. Allocates. */
juce::MemoryBlock saveState (VeskarAudioProcessor& processor);
