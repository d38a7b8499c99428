/*
 * Tests a streaming stage that delays a target by 2048 samples and analyses reference and target
 * in overlapping frames hopped by 512. From each frame it learns a phase per spectral band and
 * turns the target's bands towards the reference, within the phase limit and scaled by amount. The
 * learned band state persists across process calls, and resetBandState clears it without
 * interrupting the stream. The tests also fix the construction and null-buffer errors, the FFT
 * conventions the stage relies on, and the rule that output must not change with chunking,
 * in-place use or non-finite input.
 */
#include "SpectralPhaseAligner.h"
#include "support/SpectralTestSignals.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr double pi = std::numbers::pi;
constexpr double rate = 48000.0;
constexpr std::size_t latency = 2048;
constexpr std::size_t hop = 512;
// 3584 = 2048 + 3 * 512. Before this sample, fewer than four overlapping frames shape each output.
constexpr std::size_t steadyOutput = 3584; // from here on four frames cover every output sample

// The first field is false here; it is true only in the validation and limited-learning tests.
// Music allows a full pi of rotation per band, and dialogue a quarter of pi.
const SpectralPhaseAlignerSettings music { false, 1000.0, pi };
const SpectralPhaseAlignerSettings dialogue { false, 1000.0, pi / 4.0 };

// Feeds both signals through one stage in chunks of `chunk` samples, with a shorter last chunk.
// The reference must be at least as long as the target, and the output has the target's length.
std::vector<float> run (SpectralPhaseAligner& stage, const std::vector<float>& reference,
                        const std::vector<float>& target, std::size_t chunk = hop)
{
    std::vector<float> out (target.size());
    for (std::size_t i = 0; i < target.size(); i += chunk)
    {
        const auto n = std::min (chunk, target.size() - i);
        stage.process (reference.data() + i, target.data() + i, out.data() + i, n);
    }
    return out;
}

// Builds a fresh stage with the given amount and streams it in 512-sample chunks.
std::vector<float> run (double sampleRate, SpectralPhaseAlignerSettings settings, double amount,
                        const std::vector<float>& reference, const std::vector<float>& target)
{
    SpectralPhaseAligner stage (sampleRate, settings);
    stage.amount = amount;
    return run (stage, reference, target);
}

/** The signal as the stage's output presents it: delayed by the stage's latency. */
std::vector<float> delayedByLatency (const std::vector<float>& signal)
{
    return TestSignals::shifted (signal, static_cast<int> (latency));
}

// Returns the largest absolute difference in double from index `from` to the end of a; b must be
// at least as long as a.
double largestDifference (const std::vector<float>& a, const std::vector<float>& b, std::size_t from)
{
    double largest = 0.0;
    for (auto i = from; i < a.size(); ++i)
        largest = std::max (largest, std::abs (static_cast<double> (a[i]) - b[i]));
    return largest;
}

// Gives the distance of two angles on the circle, from 0 to pi. std::remainder wraps the
// difference into [-pi, pi], so pi and -pi are 0 apart.
double angleBetween (double a, double b)
{
    return std::abs (std::remainder (a - b, 2.0 * pi));
}

// Returns the message of the std::invalid_argument that construction throws, or an empty string
// when construction succeeds. Other exceptions propagate.
std::string constructionError (double sampleRate, SpectralPhaseAlignerSettings settings)
{
    try
    {
        SpectralPhaseAligner stage (sampleRate, settings);
    }
    catch (const std::invalid_argument& e)
    {
        return e.what();
    }
    return "";
}

/** Processes the first numSamples of both signals, discarding the output. */
void feed (SpectralPhaseAligner& stage, const std::vector<float>& reference, const std::vector<float>& target,
           std::size_t numSamples)
{
    // Makes one process call over the first numSamples of both signals, advancing the stream and
    // the learned bands, and discards the output.
    std::vector<float> out (numSamples);
    stage.process (reference.data(), target.data(), out.data(), numSamples);
}
} // namespace

TEST (SpectralPhaseAligner, rejectsInvalidSettingsWithOneMessage)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case { double sampleRate, learningWindowMs, phaseLimit; };
    // A sample rate must be positive and finite, a learning window positive and not NaN, and a
    // phase limit in (0, pi]. Even the next double above pi is rejected.
    const Case invalid[] = {
        { 0.0, 1000.0, pi }, { -48000.0, 1000.0, pi }, { nan, 1000.0, pi }, { inf, 1000.0, pi },
        { rate, 0.0, pi }, { rate, -1.0, pi }, { rate, nan, pi },
        { rate, 1000.0, 0.0 }, { rate, 1000.0, -0.5 }, { rate, 1000.0, 3.2 }, { rate, 1000.0, nan },
        { rate, 1000.0, std::nextafter (pi, 4.0) },
    };
    for (const auto& c : invalid)
        EXPECT_EQ (constructionError (c.sampleRate, { true, c.learningWindowMs, c.phaseLimit }),
                   "invalid spectral phase settings")
            << c.sampleRate << " " << c.learningWindowMs << " " << c.phaseLimit;

    // Valid extremes are a limit of exactly pi, tiny positive values, and an infinite or huge
    // learning window.
    const Case valid[] = {
        { rate, 1000.0, pi }, { 1.0, 1e-9, 1e-9 }, { 44100.0, inf, pi / 4.0 }, { rate, 1e300, 1.0 },
    };
    for (const auto& c : valid)
        EXPECT_EQ (constructionError (c.sampleRate, { true, c.learningWindowMs, c.phaseLimit }), "")
            << c.sampleRate << " " << c.learningWindowMs << " " << c.phaseLimit;
}

// Each rejected call, including those for zero samples, must leave the stage unchanged: afterwards
// the stage still gives the same output as a fresh one.
TEST (SpectralPhaseAligner, nullBuffersThrowEvenForZeroSamplesAndChangeNothing)
{
    const auto reference = TestSignals::whiteNoise (8192, 1);
    const auto target = TestSignals::whiteNoise (8192, 2);
    SpectralPhaseAligner stage (rate, music);
    std::vector<float> out (64);

    for (std::size_t numSamples : { std::size_t { 0 }, std::size_t { 64 } })
    {
        struct Case { const float* reference; const float* target; float* output; };
        for (const auto& c : { Case { nullptr, target.data(), out.data() }, Case { reference.data(), nullptr, out.data() },
                               Case { reference.data(), target.data(), nullptr }, Case { nullptr, nullptr, nullptr } })
        {
            try
            {
                stage.process (c.reference, c.target, c.output, numSamples);
                ADD_FAILURE() << "no exception for " << numSamples << " samples";
            }
            catch (const std::invalid_argument& e)
            {
                EXPECT_STREQ (e.what(), "spectral phase buffers must not be null");
            }
        }
    }

    // The stream still starts from its first sample.
    EXPECT_EQ (run (stage, reference, target), run (rate, music, 1.0, reference, target));
}

TEST (SpectralPhaseAligner, frameworkTransformIsUnscaledForwardAndScaledInverse)
{
    constexpr std::size_t n = 2048;
    const auto frame = TestSignals::whiteNoise (n, 3);
    // Order 11 gives 2048 points, and the real-only transform works in a buffer of 2 * n floats.
    juce::dsp::FFT fft (11);
    std::vector<float> buffer (2 * n, 0.0f);
    std::copy (frame.begin(), frame.end(), buffer.begin());
    // With true as the second argument, the forward result holds bins 0 to 1024 as interleaved
    // real and imaginary pairs. These are compared with a direct, unscaled DFT.
    fft.performRealOnlyForwardTransform (buffer.data(), true);

    for (std::size_t k : { 0, 1, 7, 100, 511, 512, 1023, 1024 })
    {
        std::complex<double> expected;
        // Taking k * t modulo n keeps the angle below 2π, so the reference sum does not lose
        // precision on large products.
        for (std::size_t t = 0; t < n; ++t)
            expected += static_cast<double> (frame[t]) * std::polar (1.0, -2.0 * pi * static_cast<double> (k * t % n) / n);
        EXPECT_NEAR (buffer[2 * k], expected.real(), 1e-3) << "bin " << k;
        EXPECT_NEAR (buffer[2 * k + 1], expected.imag(), 1e-3) << "bin " << k;
    }

#if JUCE_LINUX
    // FFTW's in-place real transform leaves everything past bin 1024 alone; JUCE's fallback
    // engine (which locks and uses alloca) writes the mirrored half there.
    constexpr float untouched = 12345.0f;
    // Fills everything after bin 1024's pair with the sentinel.
    std::fill (buffer.begin() + 2 * (n / 2 + 1), buffer.end(), untouched);
    // The probe input is n samples, then zeros where bin 1024's pair lands (floats n and n + 1),
    // then the sentinel from float n + 2 on. The sentinel must survive the transform.
    std::vector<float> probe (buffer.begin(), buffer.begin() + n);
    probe.resize (2 * n, untouched);
    std::fill (probe.begin() + n, probe.begin() + n + 2, 0.0f);
    fft.performRealOnlyForwardTransform (probe.data(), true);
    EXPECT_TRUE (std::all_of (probe.begin() + 2 * (n / 2 + 1), probe.end(), [] (float x) { return x == untouched; }))
        << "juce::dsp::FFT does not run on FFTW";
#endif

    // The inverse is scaled by 1/n, so the round trip returns the frame to within 1e-6. On Linux
    // the buffer still holds the sentinel past bin 1024 at this point.
    fft.performRealOnlyInverseTransform (buffer.data());
    for (std::size_t t = 0; t < n; ++t)
        ASSERT_NEAR (buffer[t], frame[t], 1e-6) << "sample " << t;
}

TEST (SpectralPhaseAligner, delaysByItsLatencyAndPassesTheTargetWithoutAmount)
{
    const auto reference = TestSignals::whiteNoise (12000, 4);
    const auto target = TestSignals::whiteNoise (12000, 5);
    const auto out = run (rate, music, 0.0, reference, target);

    EXPECT_EQ (SpectralPhaseAligner::latencySamples, 2048);
    // The first 2048 outputs are the stage's latency and are all zero.
    EXPECT_TRUE (std::all_of (out.begin(), out.begin() + latency, [] (float x) { return x == 0.0f; }));
    EXPECT_EQ (out[latency], 0.0f); // the window's first sample is 0
    // From steadyOutput on, an amount of 0 reproduces the delayed target to within 1e-6.
    EXPECT_LT (largestDifference (out, delayedByLatency (target), steadyOutput), 1e-6);
    // Before four frames overlap the delayed target comes out shaped by the partial overlap.
    EXPECT_GT (largestDifference (std::vector<float> (out.begin(), out.begin() + steadyOutput),
                                  delayedByLatency (target), latency), 1e-2);
}

TEST (SpectralPhaseAligner, aReferenceEqualToTheTargetLeavesItUnrotatedForAnyAmount)
{
    const auto signal = TestSignals::smoothNoise (16384, 6);
    // Amounts of 0, 0.37 and 1 must all leave the output equal to the delayed input, because the
    // learned phase is exactly 0 in every band.
    for (double amount : { 0.0, 0.37, 1.0 })
    {
        SpectralPhaseAligner stage (rate, music);
        stage.amount = amount;
        const auto out = run (stage, signal, signal);
        EXPECT_LT (largestDifference (out, delayedByLatency (signal), steadyOutput), 1e-6) << amount;
        for (std::size_t band = 0; band < SpectralBands::numBands; ++band)
        {
            EXPECT_TRUE (stage.isBandReady (band)) << band;
            EXPECT_EQ (stage.getBandPhase (band), 0.0) << band;
        }
    }
}

// The target is the reference with all of its positive frequencies turned by one phase, so every
// band measures the opposite phase. The stage turns the target back by as much as its limits and
// `amount` allow: what remains is the phase by which the output still leads the reference.
TEST (SpectralPhaseAligner, rotatesEachBandTowardsTheReferenceWithinItsPhaseLimit)
{
    // targetLead is the phase turned into the target, where pi means an exact sign flip. bandPhase
    // is what each band learns, and remaining is the lead the output keeps over the reference;
    // both are compared modulo 2π. At half amount the music stage learns 2.5 but applies half of
    // it, leaving -1.25 of the -2.5 lead.
    struct Case { const char* name; SpectralPhaseAlignerSettings settings; double targetLead, amount, bandPhase, remaining; };
    const Case cases[] = {
        { "inverted copy, music", music, pi, 1.0, pi, 0.0 },
        { "inverted copy, dialogue", dialogue, pi, 1.0, pi / 4.0, -3.0 * pi / 4.0 },
        { "2.5 rad, music: large enough for the full limit", music, -2.5, 1.0, 2.5, 0.0 },
        { "2.5 rad, music, half amount", music, -2.5, 0.5, 2.5, -1.25 },
        { "2.5 rad, dialogue", dialogue, -2.5, 1.0, pi / 4.0, pi / 4.0 - 2.5 },
        { "1.2 rad, music: too small for the full limit", music, -1.2, 1.0, pi / 4.0, pi / 4.0 - 1.2 },
        { "-0.5 rad, dialogue: within the limit", dialogue, 0.5, 1.0, -0.5, 0.0 },
    };

    const auto reference = TestSignals::whiteNoise (32768, 7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A lead of pi is built as an exact sign flip rather than through phaseRotated.
        const auto target = c.targetLead == pi ? TestSignals::shifted (reference, 0, -1.0f)
                                               : SpectralTestSignals::phaseRotated (reference, c.targetLead);
        SpectralPhaseAligner stage (rate, c.settings);
        stage.amount = c.amount;
        const auto out = run (stage, reference, target);

        // The lead is measured from steadyOutput to the end, against the reference delayed by the
        // same latency as the output.
        const auto lead = SpectralTestSignals::bandPhaseLead (delayedByLatency (reference), out, steadyOutput,
                                                              out.size(), rate);
        for (std::size_t band = 0; band < SpectralBands::numBands; ++band)
        {
            EXPECT_LT (angleBetween (stage.getBandPhase (band), c.bandPhase), 0.02) << "band " << band;
            EXPECT_LT (angleBetween (lead[band], c.remaining), 0.03) << "band " << band;
        }
    }
}

TEST (SpectralPhaseAligner, silenceLeavesTheLearnedBandsAsTheyWere)
{
    const auto reference = TestSignals::whiteNoise (16384, 8);
    const auto inverted = TestSignals::shifted (reference, 0, -1.0f);
    const std::vector<float> silence (16384, 0.0f);

    SpectralPhaseAligner stage (rate, music);
    run (stage, reference, inverted);
    feed (stage, silence, silence, latency); // until the frames hold nothing but silence
    std::vector<int> updates;
    std::vector<double> phases;
    for (std::size_t band = 0; band < SpectralBands::numBands; ++band)
    {
        updates.push_back (stage.getBandUpdates (band));
        phases.push_back (stage.getBandPhase (band));
    }

    // Silence on both inputs, and a silent reference with a live target, must both leave every
    // band's update count and phase exactly as they were.
    run (stage, silence, silence);
    run (stage, silence, inverted); // a silent reference alone teaches nothing either
    for (std::size_t band = 0; band < SpectralBands::numBands; ++band)
    {
        EXPECT_EQ (stage.getBandUpdates (band), updates[band]) << band;
        EXPECT_EQ (stage.getBandPhase (band), phases[band]) << band;
    }
}

TEST (SpectralPhaseAligner, resettingForgetsTheBandsWithoutInterruptingTheStream)
{
    // Both stages learn an inverted target; the last 2048 samples before the reset are in phase,
    // so every frame after it sees an in-phase target.
    constexpr std::size_t resetAt = 8000; // the next frame runs on sample 8191
    const auto reference = TestSignals::whiteNoise (12000, 9);
    auto target = reference;
    // Inverts the target for the first resetAt - latency = 5952 samples, so the last 2048 samples
    // before the reset are in phase.
    for (std::size_t i = 0; i < resetAt - latency; ++i)
        target[i] = -target[i];

    SpectralPhaseAligner reset (rate, music), kept (rate, music);
    feed (reset, reference, target, resetAt);
    feed (kept, reference, target, resetAt);

    // The reset clears readiness, update counts and phases in every band of one stage; the other
    // stage keeps what it learned.
    reset.resetBandState();
    for (std::size_t band = 0; band < SpectralBands::numBands; ++band)
    {
        EXPECT_FALSE (reset.isBandReady (band));
        EXPECT_EQ (reset.getBandUpdates (band), 0);
        EXPECT_EQ (reset.getBandPhase (band), 0.0);
        EXPECT_TRUE (kept.isBandReady (band));
    }

    const std::vector<float> restReference (reference.begin() + resetAt, reference.end());
    const std::vector<float> restTarget (target.begin() + resetAt, target.end());
    const auto afterReset = run (reset, restReference, restTarget);
    const auto afterKept = run (kept, restReference, restTarget);

    // 8191 - 8000 + 1 = 192 outputs come before the next frame. They are made only by frames
    // computed before the reset, so the two stages must agree on them exactly.
    constexpr std::size_t untilNextFrame = 8191 - resetAt + 1;
    EXPECT_EQ (std::vector<float> (afterReset.begin(), afterReset.begin() + untilNextFrame),
               std::vector<float> (afterKept.begin(), afterKept.begin() + untilNextFrame));

    // Outputs 9728 to 10239 (target times 7680 to 8191) are made only by the first four frames
    // after the reset: the reset stage learns afresh and leaves the in-phase target as it is,
    // while the other one still turns it over by what it learned before.
    double resetError = 0.0, keptError = 0.0;
    // Output s of the whole stream sits at s - resetAt in the continued run, and its expected
    // value is the target latency samples earlier.
    for (std::size_t s = 9728; s < 10240; ++s)
    {
        const double expected = target[s - latency];
        resetError = std::max (resetError, std::abs (afterReset[s - resetAt] - expected));
        keptError = std::max (keptError, std::abs (afterKept[s - resetAt] - expected));
    }
    EXPECT_LT (resetError, 1e-5);
    EXPECT_GT (keptError, 0.1);
}

TEST (SpectralPhaseAligner, limitedLearningStopsAfterTheWindowButKeepsApplyingThePhase)
{
    struct Case { double sampleRate, learningWindowMs; int frames; };
    const Case cases[] = {
        { 48000.0, 1000.0, 94 },  // 93.75
        { 44100.0, 1000.0, 86 },  // 86.13
        { 96000.0, 1000.0, 188 }, // 187.5 rounds away from zero
        { 48000.0, 1.0, 1 },      // 0.09 is raised to one frame
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        // The learning limit in frames is the learning window in samples divided by the 512-sample
        // hop, rounded to nearest with halves away from zero, and at least 1: for example 48000 /
        // 512 = 93.75 becomes 94.
        const auto frames = static_cast<std::size_t> (c.frames) + 3; // three more than it may learn from
        const auto length = latency + frames * hop;
        const auto reference = TestSignals::whiteNoise (length, 10);
        const auto inverted = TestSignals::shifted (reference, 0, -1.0f);

        SpectralPhaseAligner stage (c.sampleRate, { true, c.learningWindowMs, pi });
        // latency - 1 samples stop just short of the first frame. The next feed of frames * 512
        // samples then runs exactly c.frames + 3 frames, three more than the limit allows the
        // stage to learn from.
        feed (stage, reference, inverted, latency - 1); // up to the first frame
        feed (stage, reference, inverted, frames * hop);
        for (std::size_t band = 0; band < SpectralBands::numBands; ++band)
            EXPECT_EQ (stage.getBandUpdates (band), c.frames) << band;

        // An in-phase target now teaches nothing: the band keeps turning it over.
        run (stage, reference, reference);
        // Once the limit is reached, in-phase input teaches nothing, so the learned pi stays and
        // the target is still turned over.
        for (std::size_t band = 0; band < SpectralBands::numBands; ++band)
        {
            EXPECT_EQ (stage.getBandUpdates (band), c.frames) << band;
            EXPECT_LT (angleBetween (stage.getBandPhase (band), pi), 1e-9) << band;
        }

        stage.resetBandState();
        // After a reset, learning starts again. Two hops of in-phase input give min(2, c.frames)
        // updates and a phase of exactly 0.
        feed (stage, reference, reference, 2 * hop);
        for (std::size_t band = 0; band < SpectralBands::numBands; ++band)
        {
            EXPECT_EQ (stage.getBandUpdates (band), std::min (2, c.frames)) << band;
            EXPECT_EQ (stage.getBandPhase (band), 0.0) << band;
        }
    }
}

TEST (SpectralPhaseAligner, outputDoesNotDependOnHowTheStreamIsCut)
{
    const auto reference = TestSignals::whiteNoise (16384, 11);
    const auto target = SpectralTestSignals::phaseRotated (reference, 2.6);
    // Produces the reference output from one process call over the whole stream.
    const auto whole = [&]
    {
        SpectralPhaseAligner stage (rate, music);
        stage.amount = 0.7;
        return run (stage, reference, target, reference.size());
    }();

    // Chunks of 1, 100 and 512 samples must give output bit-identical to the single call.
    for (std::size_t chunk : { 1, 100, 512 })
    {
        SpectralPhaseAligner stage (rate, music);
        stage.amount = 0.7;
        EXPECT_EQ (run (stage, reference, target, chunk), whole) << chunk;
    }

    // Writing over the target as it is read gives the same result.
    SpectralPhaseAligner stage (rate, music);
    stage.amount = 0.7;
    auto inPlace = target;
    // The output pointer aliases the target, so each chunk overwrites the samples it has just
    // read.
    for (std::size_t i = 0; i < inPlace.size(); i += 100)
        stage.process (reference.data() + i, inPlace.data() + i, inPlace.data() + i, std::min<std::size_t> (100, inPlace.size() - i));
    EXPECT_EQ (inPlace, whole);
}

TEST (SpectralPhaseAligner, aBurstOfNaNOrInfinityOutputsWhatZerosWould)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const auto reference = TestSignals::whiteNoise (20000, 8);
    const auto target = TestSignals::delayed (reference, 0.3, -1.0f);

    // This local run shadows the namespace one and streams in 300-sample chunks, so the burst at
    // samples 5000 to 5599 straddles chunk boundaries.
    const auto run = [] (const std::vector<float>& r, const std::vector<float>& t)
    {
        SpectralPhaseAligner stage (48000.0, { false, 1000.0, std::numbers::pi });
        std::vector<float> out (t.size());
        for (std::size_t p = 0; p < t.size(); p += 300)
        {
            const auto n = std::min<std::size_t> (300, t.size() - p);
            stage.process (r.data() + p, t.data() + p, out.data() + p, n);
        }
        return out;
    };

    struct Case { const char* what; float value; bool inReference; bool inTarget; };
    for (const auto& c : { Case { "NaN in the reference", nan, true, false },
                           Case { "infinity in the target", inf, false, true },
                           Case { "minus infinity in both", -inf, true, true } })
    {
        // The hostile copies get the non-finite burst, and the zeroed copies get zeros in the same
        // places. The two runs must give identical output, so on the output a non-finite sample
        // acts as a zero would.
        auto hostileReference = reference, hostileTarget = target, zeroedReference = reference, zeroedTarget = target;
        for (std::size_t i = 5000; i < 5600; ++i)
        {
            if (c.inReference)
                hostileReference[i] = c.value, zeroedReference[i] = 0.0f;
            if (c.inTarget)
                hostileTarget[i] = c.value, zeroedTarget[i] = 0.0f;
        }
        EXPECT_EQ (run (hostileReference, hostileTarget), run (zeroedReference, zeroedTarget)) << c.what;
    }
}
