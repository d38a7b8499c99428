#pragma once

// Opening and checking the two input files before anything is rendered or written.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The target and the reference, open for reading and checked: both mono, both non-empty, one
    sample rate.

    Threading: one thread at a time (the readers are not shared). */
struct InputPair
{
    std::unique_ptr<juce::AudioFormatReader> target;
    std::unique_ptr<juce::AudioFormatReader> reference;

    double sampleRate() const { return target->sampleRate; }
    juce::int64 length() const { return target->lengthInSamples; }
};

/** Opens and checks both files. Throws RenderError naming the file and the rule it breaks:
    ExitCode::noInput when a file is missing or unreadable, ExitCode::dataError when it is not
    audio that the manager can read, has more than one channel (only mono files are accepted;
    nothing is mixed down or dropped), holds no samples, or when the two sample rates differ.
    Allocates. */
InputPair openInputPair (juce::AudioFormatManager& formats, const juce::File& target, const juce::File& reference);

/** Refuses (ExitCode::dataError) a file to be written that is one of the inputs, compared after
    resolving links, so that a render never overwrites what it reads. `role` names the file in
    the message ("output", "state output"). */
void checkNotAnInput (const juce::File& written, const juce::String& role,
                      const juce::File& target, const juce::File& reference);
