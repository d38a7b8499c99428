/*
 * Drives the processor end to end through the harness and checks what reaches the output and the
 * published state. It covers output timing against the reported latency, block-size independence,
 * measured delay and polarity carried into the output, how parameters steer the engines, the
 * quarter-second input verdict, and routing without a key input or under host bypass. Most tests
 * make a key, derive a target by delaying and possibly inverting it, run a fresh processor, then
 * read publishedEstimate, the atomics or the output. The helpers bestLag and correlationAt score
 * an output against the key at chosen lags.
 */
#include "ProcessorHarness.h"
#include "support/JuceTestEnvironment.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ProcessorHarness::run;
using ProcessorHarness::setParameter;

namespace
{
// A low rate keeps the aligner's search cheap; 48 kHz figures are checked where they matter.
constexpr double rate = 16000.0;
// Tests assert that getLatencySamples reports this at 16 kHz, and an aligned output must match the
// key at exactly this lag.
constexpr int latency = 4048;   // aligner 2000 + spectral stage 2048
constexpr int alignerLatency = 2000;

// Length is seconds times rate, truncated: 2.5 s gives 40000 samples; the seed goes straight to
// the generator, so tests can pick distinct material.
std::vector<float> speech (double seconds, std::uint32_t seed)
{
    return TestSignals::speechLikeBursts (static_cast<std::size_t> (rate * seconds), static_cast<int> (rate), seed);
}

/** Lag (in samples, within centre +-range) at which b best matches a: b[i] ~ a[i - lag]. */
int bestLag (const std::vector<float>& a, const std::vector<float>& b, std::size_t from, int centre, int range)
{
    // The first lag always beats minus infinity, and the strict comparison below keeps the
    // smallest lag on a tie.
    int best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int lag = centre - range; lag <= centre + range; ++lag)
    {
        // The score is an unnormalised dot product, so it is only compared between lags over the
        // same range of b.
        double score = 0.0;
        for (std::size_t i = from; i < b.size(); ++i)
        {
            // Signed 64-bit arithmetic keeps i - lag from wrapping when lag exceeds i or is
            // negative; out-of-range terms are skipped, so lags near the ends sum fewer products.
            const auto j = static_cast<std::int64_t> (i) - lag;
            if (j >= 0 && j < static_cast<std::int64_t> (a.size()))
                score += static_cast<double> (a[static_cast<std::size_t> (j)]) * b[i];
        }
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Normalised correlation of a shifted by lag against b from the index from onward, in [-1, 1]; its
// sign shows polarity, so an output left inverted scores near -1.
double correlationAt (const std::vector<float>& a, const std::vector<float>& b, std::size_t from, int lag)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = from; i < b.size(); ++i)
    {
        const auto j = static_cast<std::int64_t> (i) - lag;
        if (j < 0 || j >= static_cast<std::int64_t> (a.size()))
            continue;
        const double x = a[static_cast<std::size_t> (j)];
        ab += x * b[i];
        aa += x * x;
        // The cast makes the square accumulate in double, like the other two sums.
        bb += static_cast<double> (b[i]) * b[i];
    }
    return ab / std::sqrt (aa * bb);
}
} // namespace

TEST (ProcessorBlock, withoutPhaseCorrectionAndDelayTheOutputIsTheTargetLateByTheReportedLatency)
{
    VeskarAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    setParameter (processor, "phaseAmount", 0.0f);
    // Key and target are the same signal, so there is no offset for the aligner to correct.
    const auto signal = TestSignals::smoothNoise (static_cast<std::size_t> (rate * 1.5), 4);

    const auto output = run (processor, signal, signal);
    ASSERT_EQ (processor.getLatencySamples(), latency);
    // The spectral stage's overlap is complete 1536 samples after its own delay.
    double worst = 0.0;
    // Comparison starts at 4048 + 1536 = 5584, after the spectral overlap is full.
    for (std::size_t i = latency + 1536; i < output.size(); ++i)
        worst = std::max (worst, std::abs (static_cast<double> (output[i]) - signal[i - latency]));
    EXPECT_LT (worst, 1e-5);
    // The first 2048 output samples must be exactly zero; the rest of the latency window only
    // needs to stay below 1e-6.
    for (std::size_t i = 0; i < 2048; ++i)
        ASSERT_EQ (output[i], 0.0f) << i;
    for (std::size_t i = 2048; i < static_cast<std::size_t> (latency); ++i)
        ASSERT_LT (std::abs (output[i]), 1e-6f) << i;
}

TEST (ProcessorBlock, outputIsBitIdenticalWhateverTheBlockSizes)
{
    const auto key = speech (2.5, 21);
    // A fractional, inverted offset gives the aligner both kinds of work, so chunking differences
    // would show in the output.
    const auto target = TestSignals::inverted (TestSignals::delayed (key, 73.6));

    VeskarAudioProcessor reference;
    reference.prepareToPlay (rate, 512);
    // Blocks of exactly the prepared size are the reference every other schedule must reproduce.
    const auto expected = run (reference, target, key, 512);

    struct Case { int prepared; std::vector<int> blocks; };
    const Case cases[] = {
        { 512, { 1024 } },             // longer than prepared: two chunks each
        { 512, { 1, 511, 37, 2000 } },
        { 64, { 64 } },
        { 0, { 3, 5 } },               // chunks of one sample
    };
    for (const auto& c : cases)
    {
        VeskarAudioProcessor processor;
        processor.prepareToPlay (rate, c.prepared);
        // Vector equality demands bit-identical samples, with no tolerance.
        EXPECT_TRUE (run (processor, target, key, c.blocks) == expected) << "prepared " << c.prepared;
    }
}

TEST (ProcessorBlock, measuresDelayAndPolarityOfSynthesisedSignalsEndToEnd)
{
    struct Case { const char* what; double delay; bool invert; AlignmentMode mode; };
    // Delays cover late and early, fractional and whole, in both modes.
    const Case cases[] = {
        { "dialogue, late target", 32.4, false, AlignmentMode::dialogue },
        { "dialogue, early inverted target", -11.0, true, AlignmentMode::dialogue },
        { "music, late inverted target", 66.0, true, AlignmentMode::music },
    };
    for (const auto& c : cases)
    {
        const auto key = speech (3.0, 5);
        auto target = TestSignals::delayed (key, c.delay);
        if (c.invert)
            target = TestSignals::inverted (target);

        VeskarAudioProcessor processor;
        processor.prepareToPlay (rate, 480);
        setParameter (processor, "alignmentMode", static_cast<float> (c.mode));
        const auto output = run (processor, target, key, 480);

        const auto estimate = processor.publishedEstimate();
        EXPECT_GT (estimate.correlation, 0.5) << c.what;
        EXPECT_NEAR (estimate.refinedDelaySamples, c.delay, 0.25) << c.what;
        // delaySamples is the rounded delay: 32.4 gives 32, -11.0 gives -11, 66.0 gives 66.
        EXPECT_EQ (estimate.delaySamples, static_cast<int> (std::lround (c.delay))) << c.what;
        EXPECT_EQ (estimate.polarity, c.invert ? -1 : +1) << c.what;
        EXPECT_TRUE (processor.keyInputValid.load());

        // Over the last half second the output lines up with the key input, in polarity too.
        const auto tail = output.size() - static_cast<std::size_t> (rate / 2);
        // Searching 3948 to 4148 must peak exactly at 4048, so the corrected output is the key
        // late by the reported latency and nothing else.
        EXPECT_EQ (bestLag (key, output, tail, latency, 100), latency) << c.what;
        // A positive correlation above 0.9 shows that the polarity was corrected as well.
        EXPECT_GT (correlationAt (key, output, tail, latency), 0.9) << c.what;
    }
}

TEST (ProcessorBlock, forcedPolarityAndTrimShapeTheAlignedOutput)
{
    const auto key = speech (3.0, 8);
    const auto target = TestSignals::inverted (TestSignals::delayed (key, 20.0));
    const auto tail = key.size() - static_cast<std::size_t> (rate / 2);

    // Each render uses a new processor with phaseAmount 0, so only delay, polarity and trim shape
    // the output; polarityMode 0, 1 and 2 are automatic, normal and inverted.
    const auto render = [&] (float polarityMode, float trimMs) {
        VeskarAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        setParameter (processor, "phaseAmount", 0.0f);
        setParameter (processor, "polarityMode", polarityMode);
        setParameter (processor, "delayOffsetMs", trimMs);
        auto output = run (processor, target, key);
        EXPECT_EQ (processor.publishedEstimate().polarity, -1) << "the measurement itself is not forced";
        return output;
    };

    EXPECT_GT (correlationAt (key, render (0.0f, 0.0f), tail, latency), 0.95) << "automatic corrects";
    EXPECT_LT (correlationAt (key, render (1.0f, 0.0f), tail, latency), -0.95) << "forced normal leaves it inverted";
    EXPECT_GT (correlationAt (key, render (2.0f, 0.0f), tail, latency), 0.95) << "forced inverted corrects";

    // A trim of +1 ms reads the target 16 samples later: the output comes 16 samples earlier.
    const auto trimmed = render (0.0f, 1.0f);
    EXPECT_EQ (bestLag (key, trimmed, tail, latency, 100), latency - 16);
    EXPECT_GT (correlationAt (key, trimmed, tail, latency - 16), 0.95);
}

TEST (ProcessorBlock, nonFiniteParameterValuesActAsTheNeutralSettings)
{
    const auto key = speech (2.0, 12);
    const auto target = TestSignals::delayed (key, 20.0);

    VeskarAudioProcessor neutral;
    neutral.prepareToPlay (rate, 512);
    const auto expected = run (neutral, target, key);

    VeskarAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    // Storing into the raw atomics skips the parameter objects' ranges, so the block reads NaN and
    // infinity as they are.
    for (const auto* id : { "alignmentMode", "delayOffsetMs", "polarityMode" })
        processor.parameters.getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());
    processor.parameters.getRawParameterValue ("phaseAmount")->store (std::numeric_limits<float>::infinity());
    // The reference keeps default settings, so each non-finite value must read as its default.
    EXPECT_TRUE (run (processor, target, key) == expected);
}

TEST (ProcessorBlock, theBlockHandsTheControlsToTheChosenModesEngines)
{
    VeskarAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    const VeskarAudioProcessorInspector inspect { processor };
    const std::vector<float> none;

    struct Case { float mode; float amount; AlignmentMode engines; double expected; };
    // phaseAmount is a percentage handed over as a fraction: 50 gives 0.5 and 25 gives 0.25.
    for (const auto c : { Case { 0.0f, 50.0f, AlignmentMode::dialogue, 0.5 }, Case { 0.0f, 0.0f, AlignmentMode::dialogue, 0.0 },
                          Case { 1.0f, 100.0f, AlignmentMode::music, 1.0 }, Case { 1.0f, 25.0f, AlignmentMode::music, 0.25 } })
    {
        setParameter (processor, "alignmentMode", c.mode);
        setParameter (processor, "phaseAmount", c.amount);
        // A zero-length buffer still makes the block read the parameters and pass them on, with no
        // samples to process.
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        processor.processBlock (empty, midi);
        EXPECT_DOUBLE_EQ (inspect.spectralAmount (c.engines), c.expected);
    }

    // A raw mode of exactly 0.5 is music.
    processor.parameters.getRawParameterValue ("alignmentMode")->store (0.5f);
    processor.parameters.getRawParameterValue ("phaseAmount")->store (75.0f);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);
    EXPECT_DOUBLE_EQ (inspect.spectralAmount (AlignmentMode::music), 0.75);
    // The parameters still moved, yet analysedSamples stays 0.
    EXPECT_EQ (processor.analyzedSamples.load(), 0) << "a block of no samples analyses nothing";
    EXPECT_TRUE (processor.keyInputValid.load());
}

TEST (ProcessorBlock, aModeLeftAndChosenAgainResumesItsMeasurement)
{
    const auto key = speech (2.0, 30);
    const auto target = TestSignals::delayed (key, 50.0);

    VeskarAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    setParameter (processor, "alignmentMode", 1.0f);
    // Music mode measures the 50-sample offset here, and the dialogue and music runs that follow
    // continue on this same processor.
    run (processor, target, key);
    const auto music = processor.publishedEstimate();
    ASSERT_GT (music.correlation, 0.0);

    setParameter (processor, "alignmentMode", 0.0f);
    const std::vector<float> silence (512, 0.0f);
    run (processor, silence, silence);
    EXPECT_EQ (processor.publishedEstimate().correlation, 0.0) << "dialogue has measured nothing";

    setParameter (processor, "alignmentMode", 1.0f);
    run (processor, silence, silence);
    // Exact equality shows that the music measurement was held unchanged while dialogue ran on
    // silence.
    EXPECT_EQ (processor.publishedEstimate().refinedDelaySamples, music.refinedDelaySamples);
    EXPECT_EQ (processor.publishedEstimate().correlation, music.correlation);
}

TEST (ProcessorInputCheck, theVerdictComesAfterAQuarterSecondAndFollowsTheRunningSums)
{
    const auto noise = TestSignals::whiteNoise (20000, 1);
    const auto otherNoise = TestSignals::whiteNoise (20000, 2);
    const std::vector<float> silence (20000, 0.0f);
    const auto scaled = [] (std::vector<float> s, float gain) { for (auto& x : s) x *= gain; return s; };

    struct Case { const char* what; std::vector<float> target, key; InputStatus status; };
    const Case cases[] = {
        { "key identical to target", noise, noise, InputStatus::keyInputMatchesTarget },
        { "key a scaled copy", noise, scaled (noise, 0.3f), InputStatus::keyInputMatchesTarget },
        { "key inverted", noise, TestSignals::inverted (noise), InputStatus::receiving },
        { "unrelated signals", noise, otherNoise, InputStatus::receiving },
        { "silent key", noise, silence, InputStatus::keyInputSilent },
        { "key just below the floor", noise, scaled (otherNoise, 1.5e-5f), InputStatus::keyInputSilent },
        { "silent target", silence, noise, InputStatus::waitingForAudio },
    };

    for (const auto& c : cases)
    {
        VeskarAudioProcessor processor;
        // A quarter second at 48 kHz is 12000 samples.
        processor.prepareToPlay (48000.0, 100);   // the verdict comes after 12000 samples
        const std::vector<float> firstTarget (c.target.begin(), c.target.begin() + 11999);
        const std::vector<float> firstKey (c.key.begin(), c.key.begin() + 11999);
        // 11999 samples, one short of the threshold, must leave the status waiting.
        run (processor, firstTarget, firstKey, 100);
        EXPECT_EQ (processor.analyzedSamples.load(), 11999);
        EXPECT_EQ (processor.inputStatus.load(), static_cast<int> (InputStatus::waitingForAudio)) << c.what;

        const std::vector<float> lastTarget (c.target.begin() + 11999, c.target.end());
        const std::vector<float> lastKey (c.key.begin() + 11999, c.key.end());
        // The rest goes one sample per block, so the verdict is taken right at sample 12000 from
        // sums over all the samples so far.
        run (processor, lastTarget, lastKey, 1);
        EXPECT_EQ (processor.inputStatus.load(), static_cast<int> (c.status)) << c.what;
    }
}

TEST (ProcessorInputCheck, theQuarterSecondIsCountedInWholeSamples)
{
    struct Case { double rate; std::int64_t threshold; };
    // 44100 / 4 is exactly 11025, while 22050 / 4 = 5512.5 counts as 5512 whole samples.
    for (const auto c : { Case { 44100.0, 11025 }, Case { 22050.0, 5512 } })
    {
        const auto noise = TestSignals::whiteNoise (static_cast<std::size_t> (c.threshold), 3);
        VeskarAudioProcessor processor;
        processor.prepareToPlay (c.rate, 64);
        const std::vector<float> head (noise.begin(), noise.end() - 1);
        run (processor, head, head, 64);
        EXPECT_EQ (processor.inputStatus.load(), static_cast<int> (InputStatus::waitingForAudio)) << c.rate;
        const std::vector<float> last (1, noise.back());
        // This single sample reaches the threshold and brings the verdict.
        run (processor, last, last, 1);
        EXPECT_EQ (processor.inputStatus.load(), static_cast<int> (InputStatus::keyInputMatchesTarget)) << c.rate;
    }
}

TEST (ProcessorRouting, withoutAKeyInputTheTargetPassesThroughLateByTheReportedLatency)
{
    VeskarAudioProcessor processor;
    // The key bus is switched off before preparation; ASSERT stops the test if the layout is
    // refused.
    ASSERT_TRUE (ProcessorHarness::setKeyInputEnabled (processor, false));
    processor.prepareToPlay (rate, 512);
    // The reported latency stays 4048 even with no key to align against.
    ASSERT_EQ (processor.getLatencySamples(), latency);

    const auto target = TestSignals::whiteNoise (20000, 6);
    // 333 does not divide 20000, so the final block is short.
    const auto output = run (processor, target, {}, 333);
    EXPECT_EQ (TestSignals::shifted (target, latency), output);
    EXPECT_FALSE (processor.keyInputValid.load());
    EXPECT_EQ (processor.analyzedSamples.load(), 0);
    EXPECT_EQ (processor.inputStatus.load(), static_cast<int> (InputStatus::waitingForAudio));
    EXPECT_EQ (processor.publishedEstimate().correlation, 0.0);
    // Without a key nothing is analysed, measured or published to the scope.
    EXPECT_EQ (processor.scopeSequence.load(), 0u);
}

TEST (ProcessorRouting, hostBypassKeepsTheLatencyAndContinuesTheStream)
{
    VeskarAudioProcessor processor;
    const auto target = TestSignals::whiteNoise (30000, 7);
    const auto key = TestSignals::whiteNoise (30000, 8);

    // Before any preparation there is nothing to delay with: untouched.
    {
        juce::AudioBuffer<float> buffer (2, 100);
        std::copy_n (target.data(), 100, buffer.getWritePointer (0));
        juce::MidiBuffer midi;
        // With no preparation the bypass path must leave the buffer unchanged.
        processor.processBlockBypassed (buffer, midi);
        EXPECT_TRUE (std::equal (target.begin(), target.begin() + 100, buffer.getReadPointer (0)));
    }

    processor.prepareToPlay (rate, 500);
    const std::vector<float> firstTarget (target.begin(), target.begin() + 10000);
    const std::vector<float> firstKey (key.begin(), key.begin() + 10000);
    // The first 10000 samples go through normal processing and fill the delay line.
    run (processor, firstTarget, firstKey, 500);

    // Bypassed from sample 10000 on: the output is the target late by the latency, with no gap.
    juce::AudioBuffer<float> buffer (2, 500);
    juce::MidiBuffer midi;
    for (std::size_t start = 10000; start < target.size(); start += 500)
    {
        std::copy_n (target.data() + start, 500, buffer.getWritePointer (0));
        std::copy_n (key.data() + start, 500, buffer.getWritePointer (1));
        processor.processBlockBypassed (buffer, midi);
        for (std::size_t i = 0; i < 500; ++i)
            ASSERT_EQ (buffer.getSample (0, static_cast<int> (i)), target[start + i - latency]) << start + i;
    }
}
