/*
 * Draws the plug-in editor off screen into an image and stores it as a PNG file. pictureOfWindow
 * opens the editor, lets its timer run, snapshots it and closes it. writePicture encodes the image
 * in memory before anything touches the disk.
 */
#include "WindowSnapshot.h"

#include "OutputFile.h"
#include "RenderError.h"

#include <PluginEditor.h>

#include <memory>

juce::Image pictureOfWindow (VeskarAudioProcessor& processor, int width, int height, int ticks)
{
    // The unique_ptr deletes the editor on return or on a throw, so the window is always closed.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* window = dynamic_cast<VeskarAudioProcessorEditor*> (editor.get());
    if (window == nullptr)
        throw RenderError (ExitCode::software, "the plug-in did not open its own window");

    window->setSize (width, height);
    // Calling the timer directly makes the window read the processor's state before it is drawn.
    for (int i = 0; i < ticks; ++i)
        window->timerCallback();

    return window->createComponentSnapshot (window->getLocalBounds());
}

void writePicture (const juce::File& file, const juce::Image& picture)
{
    juce::MemoryOutputStream png;
    // The whole image is encoded in memory first, so a failure here leaves the target file
    // untouched.
    if (! juce::PNGImageFormat().writeImageToStream (picture, png))
        throw RenderError (ExitCode::cannotCreate, "cannot encode the window picture");

    replaceFileSafely (file, png.getMemoryBlock());
}
