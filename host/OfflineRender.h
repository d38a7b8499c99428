#pragma once

// The offline host's render loop: blocks of target and key input in, the aligned target out,
// the plug-in's reported latency compensated so that output sample n lines up with input
// sample n.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <span>

/** Where the render reads and writes.
    readInput fills `numSamples` samples of the target and of the reference from input position
    `start`, with silence past the end of either file; writeOutput receives the aligned target
    in order, `length` samples in all; progress gets the share of the output written so far. */
struct RenderStreams
{
    juce::int64 length = 0;
    std::function<void (float* target, float* reference, juce::int64 start, int numSamples)> readInput;
    std::function<void (const float* aligned, int numSamples)> writeOutput;
    std::function<void (double done)> progress;
};

/** Readies a processor as an offline (AudioSuite) host does: mono target in and out with a
    mono key input, non-realtime, prepared at the files' rate for blocks of `blockSize`, with
    its latency known (it is prepared, run for one silent block and prepared afresh).
    Throws RenderError (ExitCode::unavailable) when the processor refuses that layout.
    Allocates. */
void prepareForOfflineRender (juce::AudioProcessor& processor, double sampleRate, int blockSize);

/** Feeds the whole input through the processors, block by block, followed by as much silence
    as the reported latency needs to flush the tail, and writes the output of the first
    processor shifted back by that latency. Every processor gets the same blocks; any further
    processor must give the first one's output exactly, sample for sample, and report the same
    latency (a mirror of the same plug-in). The latency is read after every block and must not
    change during the render.
    Throws RenderError (ExitCode::software) when a processor reports another latency or gives
    other output than the first. Returns the latency in samples. Allocates one block buffer
    per processor; the processors stay prepared. */
int renderAligned (std::span<juce::AudioProcessor* const> processors, int blockSize, const RenderStreams& streams);
