#pragma once

// A picture of the plug-in window as a host shows it after a render, drawn off screen.

#include <PluginProcessor.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** Opens the processor's editor as a host does, at the given size (within the window's limits),
    lets its timer tick `ticks` times (calling the tick directly, so no message loop or display
    is needed), draws it into an image and closes it.
    Threading: message thread (needs the JUCE message manager). Allocates. */
juce::Image pictureOfWindow (VeskarAudioProcessor& processor, int width, int height, int ticks = 3);

/** Writes the picture as PNG through a temporary file beside `file`. Throws RenderError
    (ExitCode::cannotCreate) when it cannot, leaving `file` as it was. Allocates. */
void writePicture (const juce::File& file, const juce::Image& picture);
