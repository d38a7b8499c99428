// The scope window crosses from the audio thread to the editor's thread under a sequence
// counter. Here an audio thread processes a ramp (each sample encodes its index) while another
// thread copies the window as the editor does: every accepted copy must be one whole window.
// Built once more under ThreadSanitizer, which fails the run on any data race.

#include "ProcessorHarness.h"
#include "support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace
{
constexpr float rampStep = 1.0f / 1048576.0f; // 2^-20: every ramp value below 16 is exact

/** A whole window of the delayed ramp: each sample one step below the next, or silence
    before the ramp arrived through the delay line. */
bool isWholeWindow (const std::vector<float>& window, int length)
{
    const float last = window[static_cast<std::size_t> (length - 1)];
    for (int j = 0; j < length; ++j)
    {
        const float expected = std::max (0.0f, last - static_cast<float> (length - 1 - j) * rampStep);
        if (window[static_cast<std::size_t> (j)] != expected)
            return false;
    }
    return true;
}
} // namespace

TEST (ScopeRace, theEditorCopiesOnlyWholeWindowsWhileTheAudioThreadPublishes)
{
    constexpr int blockSize = 64;
    constexpr int blocks = 2500;
    VeskarAudioProcessor processor;
    processor.prepareToPlay (8000.0, blockSize);

    std::atomic<bool> finished { false };
    std::thread audioThread ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < blocks; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const float value = static_cast<float> (block * blockSize + i + 1) * rampStep;
                buffer.setSample (0, i, value);
                buffer.setSample (1, i, value);
            }
            processor.processBlock (buffer, midi);
        }
        finished = true;
    });

    std::vector<float> reference (4096), target (4096);
    int accepted = 0;
    int torn = 0;
    while (! finished)
    {
        const int n = processor.copyPublishedScope (reference.data(), target.data(), 4096);
        if (n == 0)
            continue;
        ++accepted;
        if (! isWholeWindow (reference, n) || ! std::equal (reference.begin(), reference.begin() + n, target.begin()))
            ++torn;
    }
    audioThread.join();

    EXPECT_EQ (torn, 0);
    EXPECT_GT (accepted, 0);
    EXPECT_GT (processor.scopeSequence.load(), 200u) << "the audio thread published while the reader copied";
    EXPECT_EQ (processor.scopeSequence.load() % 2, 0u);
}
