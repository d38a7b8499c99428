#pragma once

// Writing a result so that nothing is lost: a temporary file beside the destination, renamed
// over it only once it is complete.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** An audio file being written. The samples go to a hidden temporary file in the output's
    folder; commit() renames it over the output. Destroying an uncommitted OutputAudioFile
    deletes the temporary file and leaves any earlier output as it was.

    Threading: one thread. */
class OutputAudioFile
{
public:
    /** Opens the temporary file with the format of the output's extension, mono, at the given
        rate and bit depth. Throws RenderError (ExitCode::cannotCreate) when the extension is no
        known format, the format cannot hold that depth, or the folder cannot be written.
        Allocates. */
    OutputAudioFile (juce::AudioFormatManager& formats, const juce::File& output, double sampleRate, int bitsPerSample);
    ~OutputAudioFile();

    /** Appends samples. Throws RenderError (ExitCode::cannotCreate) when the write fails. */
    void write (const float* samples, int numSamples);

    /** Finishes the file and renames it over the output. Throws RenderError
        (ExitCode::cannotCreate) when that fails; the output then keeps its earlier content. */
    void commit();

private:
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

/** Replaces `file` with `data` through a temporary file beside it. Throws RenderError
    (ExitCode::cannotCreate) on failure, leaving `file` as it was. Allocates. */
void replaceFileSafely (const juce::File& file, const juce::MemoryBlock& data);
