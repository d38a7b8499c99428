// Audio no host should send, and the processor's answer: a NaN or an infinity on either input
// counts as silence (the output is what zeros would give, then and afterwards); huge bursts,
// DC, full-scale squares and a key identical to the target leave the output finite, at the
// latest one latency after the cause, and never subnormal.

#include "ProcessorHarness.h"
#include "support/JuceTestEnvironment.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 16000.0;
constexpr std::size_t length = 4 * 16000;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct Outcome
{
    std::vector<float> output;
    int inputStatus = 0;
    Veskar::DelayEstimate estimate;
    int latency = 0;
};

Outcome process (const std::vector<float>& target, const std::vector<float>& key, float mode)
{
    VeskarAudioProcessor processor;
    ProcessorHarness::setParameter (processor, "alignmentMode", mode);
    processor.prepareToPlay (rate, 256);
    Outcome outcome;
    outcome.output = ProcessorHarness::run (processor, target, key, std::vector<int> { 256, 100, 77 });
    outcome.inputStatus = processor.inputStatus.load();
    outcome.estimate = processor.publishedEstimate();
    outcome.latency = processor.getLatencySamples();
    return outcome;
}

/** Index of the first sample from `from` on that is not a finite number, or -1. */
long firstNonFinite (const std::vector<float>& samples, std::size_t from = 0)
{
    for (auto i = from; i < samples.size(); ++i)
        if (! std::isfinite (samples[i]))
            return static_cast<long> (i);
    return -1;
}

long firstSubnormal (const std::vector<float>& samples)
{
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fpclassify (samples[i]) == FP_SUBNORMAL)
            return static_cast<long> (i);
    return -1;
}
} // namespace

TEST (ProcessorHostileAudio, nonFiniteSamplesOnEitherInputGiveWhatZerosWouldInBothModes)
{
    const auto key = TestSignals::speechLikeBursts (length, static_cast<int> (rate), 3);
    const auto target = TestSignals::delayed (key, 9.0);

    struct Case { const char* what; float value; bool inKey; bool inTarget; std::size_t at; };
    const Case cases[] = {
        { "NaN in the key input", notANumber, true, false, 16000 },
        { "infinity in the target", infinity, false, true, 40000 },
        { "minus infinity in both", -infinity, true, true, 30000 },
    };
    for (const float mode : { 0.0f, 1.0f })
        for (const auto& c : cases)
        {
            auto hostileKey = key, hostileTarget = target, zeroedKey = key, zeroedTarget = target;
            for (auto i = c.at; i < c.at + 500; ++i)
            {
                if (c.inKey)
                    hostileKey[i] = c.value, zeroedKey[i] = 0.0f;
                if (c.inTarget)
                    hostileTarget[i] = c.value, zeroedTarget[i] = 0.0f;
            }
            const auto hostile = process (hostileTarget, hostileKey, mode);
            const auto zeroed = process (zeroedTarget, zeroedKey, mode);
            EXPECT_EQ (firstNonFinite (hostile.output), -1) << c.what << " mode " << mode;
            EXPECT_EQ (hostile.output, zeroed.output) << c.what << " mode " << mode;
            EXPECT_EQ (hostile.inputStatus, zeroed.inputStatus) << c.what;
            EXPECT_EQ (hostile.estimate.refinedDelaySamples, zeroed.estimate.refinedDelaySamples) << c.what;
            EXPECT_GT (hostile.estimate.correlation, 0.5) << c.what << ": the measurement survived";
        }
}

TEST (ProcessorHostileAudio, extremeButFiniteInputsLeaveTheOutputFiniteAndNeverSubnormal)
{
    const auto noise = TestSignals::smoothNoise (length, 21);
    const auto late = TestSignals::delayed (noise, 7.0);
    const auto burst = [] (std::vector<float> s, float value)
    {
        for (std::size_t i = 20000; i < 20400; ++i)
            s[i] = (i % 2 == 0 ? value : -value);
        return s;
    };
    std::vector<float> dc (length, 0.5f), square (length), silence (length, 0.0f);
    for (std::size_t i = 0; i < length; ++i)
        square[i] = (i / 40) % 2 == 0 ? 1.0f : -1.0f;
    // Signal, then digital silence: decaying state would turn subnormal without the flush.
    auto fading = noise;
    std::fill (fading.begin() + 24000, fading.end(), 0.0f);

    // The largest floats overflow the spectral stage's single-precision transform: the frames
    // that hold them come out as garbage, so the output settles one transform length later.
    constexpr std::size_t transformLength = 2048;
    struct Case { const char* what; std::vector<float> target, key; std::size_t causeEnds; };
    const Case cases[] = {
        { "1e30 burst in the target", burst (late, 1e30f), noise, 20400 },
        { "1e30 burst in the key input", late, burst (noise, 1e30f), 20400 },
        { "largest float burst in both", burst (late, std::numeric_limits<float>::max()),
          burst (noise, std::numeric_limits<float>::max()), 20400 + transformLength },
        { "DC offset on both", dc, dc, 0 },
        { "full-scale square waves", square, TestSignals::shifted (square, -5), 0 },
        { "key identical to the target", noise, noise, 0 },
        { "signal fading to digital silence", TestSignals::delayed (fading, 3.0), fading, 0 },
        { "silence", silence, silence, 0 },
    };
    for (const float mode : { 0.0f, 1.0f })
        for (const auto& c : cases)
        {
            const auto outcome = process (c.target, c.key, mode);
            const auto settledFrom = c.causeEnds == 0 ? 0 : c.causeEnds + static_cast<std::size_t> (outcome.latency);
            EXPECT_EQ (firstNonFinite (outcome.output, settledFrom), -1) << c.what << " mode " << mode;
            EXPECT_EQ (firstSubnormal (outcome.output), -1) << c.what << " mode " << mode;
        }
}
