// processBlock and processBlockBypassed allocate nothing once the processor is prepared, on any
// path: both modes, locks and re-arms, parameter changes, blocks longer than prepared, empty
// blocks. This file replaces the global operator new to count the allocations made on the
// audio thread (the test's own), so it is a test program of its own.

#include "ProcessorHarness.h"
#include "support/CountingAllocator.h"
#include "support/JuceTestEnvironment.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <thread>

using CountingAllocator::allocations;
using CountingAllocator::countingThisThread;

using ProcessorHarness::setParameter;

TEST (ProcessorAllocation, theCounterSeesAllocationsOnThisThreadOnly)
{
    allocations = 0;
    countingThisThread = true;
    auto counted = std::make_unique<int> (1);
    countingThisThread = false;
    std::thread ([] { auto other = std::make_unique<int> (2); }).join();
    EXPECT_EQ (allocations.load(), 1);
}

TEST (ProcessorAllocation, processingAllocatesNothingAfterPreparation)
{
    constexpr double rate = 16000.0;
    constexpr int prepared = 256;
    const auto speech = TestSignals::speechLikeBursts (static_cast<std::size_t> (rate * 6), static_cast<int> (rate), 17);
    auto target = TestSignals::inverted (TestSignals::delayed (speech, 25.0));
    auto key = speech;
    // A second of silence in the middle re-arms the music aligner.
    std::fill (target.begin() + 48000, target.begin() + 64000, 0.0f);
    std::fill (key.begin() + 48000, key.begin() + 64000, 0.0f);

    VeskarAudioProcessor processor;
    processor.prepareToPlay (rate, prepared);
    juce::AudioBuffer<float> buffer (2, 4 * prepared);
    juce::MidiBuffer midi;
    const int blockSizes[] = { prepared, 1, 0, 3 * prepared + 17, 100 };

    long total = 0;
    std::size_t position = 0;
    for (int block = 0; position < target.size(); ++block)
    {
        // The host and the editor move the parameters between blocks.
        setParameter (processor, "alignmentMode", (block / 40) % 2 == 0 ? 1.0f : 0.0f);
        setParameter (processor, "polarityMode", static_cast<float> ((block / 25) % 3));
        setParameter (processor, "delayOffsetMs", static_cast<float> (block % 9) - 4.0f);
        setParameter (processor, "phaseAmount", static_cast<float> ((block * 7) % 101));

        const auto n = std::min (static_cast<std::size_t> (blockSizes[block % 5]), target.size() - position);
        buffer.setSize (2, static_cast<int> (n), false, false, true);
        std::copy_n (target.data() + position, n, buffer.getWritePointer (0));
        std::copy_n (key.data() + position, n, buffer.getWritePointer (1));

        allocations = 0;
        countingThisThread = true;
        if (block % 50 == 49)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        countingThisThread = false;
        total += allocations.load();
        position += n;
    }

    EXPECT_EQ (total, 0);
    EXPECT_GT (processor.scopeSequence.load(), 0u) << "the scope window was published along the way";
    EXPECT_TRUE (processor.keyInputValid.load());
}
