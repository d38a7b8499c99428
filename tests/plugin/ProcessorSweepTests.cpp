// The processor across the streams a host may set up: sample rates, prepared block sizes,
// blocks of any size up to the prepared one (empty ones too), parameter changes between blocks
// (at and beyond the range ends, and raw values that are not numbers), the key input enabled
// and disabled between preparations, and a re-preparation for a larger block. On noise and on
// silence the output is finite and never subnormal, the delay of the processed path is the
// latency reported to the host, and processBlock allocates nothing once prepared.
// A program of its own: it counts allocations through a replaced global operator new.

#include "support/CountingAllocator.h"
#include "ProcessorHarness.h"
#include "support/JuceTestEnvironment.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** Every rate a host may choose, each with another prepared block size, so all five sizes and
    all six rates are covered without the whole cross product (a block size of 1 runs only at
    the lowest rate: the scope test scans its window once per block). */
struct Stream { double rate; int blockSize; };
constexpr Stream streams[] = {
    { 22050.0, 1 }, { 44100.0, 16 }, { 48000.0, 64 }, { 88200.0, 4096 }, { 96000.0, 512 }, { 192000.0, 512 },
};

struct Sweep
{
    VeskarAudioProcessor processor;
    juce::MidiBuffer midi;
    long allocations = 0;
    long firstBadSample = -1;
    std::size_t processed = 0;

    /** Runs target and key through processBlock in blocks cycling from the prepared size down to
        an empty block, counting allocations and checking every output sample. */
    std::vector<float> run (const std::vector<float>& target, const std::vector<float>& key, int preparedBlock,
                            bool churnParameters)
    {
        const bool keyEnabled = processor.getChannelCountOfBus (true, 1) > 0;
        const int sizes[] = { preparedBlock, preparedBlock / 2 + 1, 0, std::max (1, preparedBlock / 3), preparedBlock };
        juce::AudioBuffer<float> buffer (2, preparedBlock);
        std::vector<float> output (target.size());
        std::size_t position = 0;
        for (int block = 0; position < target.size(); ++block)
        {
            if (churnParameters)
                changeParameters (block);
            const auto n = std::min (static_cast<std::size_t> (std::min (sizes[block % 5], preparedBlock)), target.size() - position);
            buffer.setSize (keyEnabled ? 2 : 1, static_cast<int> (n), false, false, true);
            std::copy_n (target.data() + position, n, buffer.getWritePointer (0));
            if (keyEnabled)
                std::copy_n (key.data() + position, n, buffer.getWritePointer (1));

            CountingAllocator::allocations = 0;
            {
                const CountingAllocator::Scope counting;
                processor.processBlock (buffer, midi);
            }
            allocations += CountingAllocator::allocations.load();

            for (std::size_t i = 0; i < n; ++i)
            {
                const auto sample = buffer.getSample (0, static_cast<int> (i));
                if (firstBadSample < 0 && (! std::isfinite (sample) || std::fpclassify (sample) == FP_SUBNORMAL))
                    firstBadSample = static_cast<long> (processed + position + i);
            }
            std::copy_n (buffer.getReadPointer (0), n, output.data() + position);
            position += n;
        }
        processed += target.size();
        return output;
    }

    /** Between blocks the host moves every parameter, past its range ends, and now and then
        writes a raw value that is not a number. */
    void changeParameters (int block)
    {
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        const float normalised[] = { 0.0f, 1.0f, -0.5f, 1.5f, 0.37f, nan };
        const auto value = [&] (int offset) { return normalised[(block + offset) % 6]; };
        int offset = 0;
        for (const auto* id : ParameterIds::all)
            processor.parameters.getParameter (id)->setValue (value (offset++));
        if (block % 7 == 3)
            for (const auto* id : ParameterIds::all)
                processor.parameters.getRawParameterValue (id)->store (block % 2 == 0 ? nan : std::numeric_limits<float>::infinity());
    }

    void resetParameters()
    {
        for (const auto* id : ParameterIds::all)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValue (parameter->getDefaultValue());
        }
    }
};

/** Largest difference between output[n] and input[n - latency] over the span where the spectral
    stage's four overlapping frames cover every sample. */
float latencyError (const std::vector<float>& output, const std::vector<float>& input, int latency)
{
    float largest = 0.0f;
    for (auto n = static_cast<std::size_t> (latency) + 4096; n < output.size(); ++n)
        largest = std::max (largest, std::abs (output[n] - input[n - static_cast<std::size_t> (latency)]));
    return largest;
}
} // namespace

TEST (ProcessorSweep, everyRateAndBlockSizeGivesCleanOutputAtTheReportedLatencyWithoutAllocating)
{
    for (const auto& stream : streams)
    {
        SCOPED_TRACE (testing::Message() << stream.rate << " Hz, blocks of " << stream.blockSize);
        Sweep sweep;
        sweep.processor.prepareToPlay (stream.rate, stream.blockSize);
        const int latency = sweep.processor.getLatencySamples();
        ASSERT_GT (latency, 2048);

        // Key identical to the target: the aligner stays at delay 0 and the spectral stage turns
        // nothing, so the output is the input delayed by exactly the processed path's latency.
        const auto noise = TestSignals::whiteNoise (static_cast<std::size_t> (latency) + 12000, 31);
        const auto output = sweep.run (noise, noise, stream.blockSize, false);
        EXPECT_LT (latencyError (output, noise, latency), 1e-4f) << "reported latency " << latency;

        // Noise with a delayed, inverted key, then silence, while the parameters churn.
        const auto length = static_cast<std::size_t> (stream.rate * 0.4);
        const auto target = TestSignals::whiteNoise (length, 32);
        sweep.run (target, TestSignals::delayed (target, -20.0, -0.7f), stream.blockSize, true);
        sweep.run (std::vector<float> (length, 0.0f), std::vector<float> (length, 0.0f), stream.blockSize, true);
        EXPECT_EQ (sweep.firstBadSample, -1) << "a NaN, infinity or subnormal output sample";
        EXPECT_EQ (sweep.allocations, 0);
    }
}

TEST (ProcessorSweep, reprepareWithTheKeyInputSwitchedAndALargerBlockStaysCleanAndAllocationFree)
{
    Sweep sweep;
    const auto noise = TestSignals::whiteNoise (24000, 41);
    struct Step { bool keyEnabled; int blockSize; };
    for (const auto& step : { Step { true, 64 }, Step { false, 64 }, Step { true, 64 }, Step { true, 1024 } })
    {
        ASSERT_TRUE (ProcessorHarness::setKeyInputEnabled (sweep.processor, step.keyEnabled));
        sweep.processor.prepareToPlay (48000.0, step.blockSize);
        sweep.resetParameters();
        const auto output = sweep.run (noise, noise, step.blockSize, false);
        // Aligned or passed through, the target keeps the timing reported to the host.
        EXPECT_LT (latencyError (output, noise, sweep.processor.getLatencySamples()), 1e-4f)
            << "key input " << (step.keyEnabled ? "on" : "off") << ", blocks of " << step.blockSize;
        sweep.run (noise, TestSignals::inverted (noise), step.blockSize, true);
    }
    EXPECT_EQ (sweep.firstBadSample, -1);
    EXPECT_EQ (sweep.allocations, 0);
}
