// Settings, construction, lifecycle and controls of the streaming aligner.

#include "AlignerTestSupport.h"
#include "StreamingAlignerProbe.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

using namespace AlignerTest;
using Veskar::StreamingAligner;
using Veskar::StreamingAlignerProbe;
using Veskar::StreamingAlignerSettings;

namespace
{
// Returns the message of the std::invalid_argument the constructor throws, or an empty string when
// construction succeeds; any other exception type passes through to the test.
std::string constructionError (int sampleRate, const StreamingAlignerSettings& settings)
{
    try
    {
        // The aligner is built and dropped at once: only the constructor's validation matters
        // here.
        StreamingAligner aligner (sampleRate, settings);
    }
    catch (const std::invalid_argument& e)
    {
        return e.what();
    }
    return "";
}
} // namespace

// At 44100 Hz each count is the 48000 Hz one scaled by 44100/48000: window 12000 becomes 11025,
// and fade 240 becomes 220.5, which the aligner must round to 221. Latency 6000 is half the
// window, and 11025 / 2 rounds down to 5512.
TEST (StreamingAlignerSettings, derivedCountsFollowTheSampleRate)
{
    struct Case
    {
        int sampleRate;
        int window, hop, range, offset, latency, fade, ring;
    };
    // Ring = latency + range + offset + window + 8.
    for (const auto& c : { Case { 48000, 12000, 2400, 960, 960, 6000, 240, 19928 },
                           Case { 44100, 11025, 2205, 882, 882, 5512, 221, 5512 + 882 + 882 + 11025 + 8 } })
    {
        // Both rates use the same music settings, so only the sample rate changes the counts.
        StreamingAligner aligner (c.sampleRate, Veskar::musicAlignerSettings);
        StreamingAlignerProbe probe { aligner };
        EXPECT_EQ (probe.windowSamples(), c.window) << c.sampleRate;
        EXPECT_EQ (probe.hopSamples(), c.hop);
        EXPECT_EQ (probe.maxDelaySamples(), c.range);
        EXPECT_EQ (probe.maxOffsetSamples(), c.offset);
        EXPECT_EQ (aligner.latencySamples(), c.latency);
        EXPECT_EQ (probe.fadeSamples(), c.fade);
        EXPECT_EQ (probe.ringSize(), static_cast<std::size_t> (c.ring));
        // The envelope holds a quarter of the window plus one: 12000 / 4 + 1 = 3001 at 48000 Hz.
        EXPECT_EQ (probe.boomOnsetEnvelope().size(), static_cast<std::size_t> (c.window / 4 + 1));
        // The correlation holds twice a quarter of the range plus one: 960 / 4 * 2 + 1 = 481. At
        // 44100 Hz integer division gives 882 / 4 = 220, so 441.
        EXPECT_EQ (probe.onsetCorrelation().size(), static_cast<std::size_t> (c.range / 4 * 2 + 1));
    }

    // Without onsets the onset buffers stay empty.
    StreamingAligner dialogue (rate, Veskar::dialogueAlignerSettings);
    // A temporary probe is enough, since only the buffer's emptiness is read.
    EXPECT_TRUE (StreamingAlignerProbe { dialogue }.onsetCorrelation().empty());
    EXPECT_EQ (dialogue.latencySamples(), 6000);
}

TEST (StreamingAlignerSettings, shortWindowsGiveTheRangeAsLatencyAndTinyOnesOneSample)
{
    auto settings = Veskar::dialogueAlignerSettings;
    settings.windowMs = 20.0;
    // A 20 ms window is 960 samples at this rate, and half of it is 480. The latency is still 960,
    // which the test's name gives as the range, so the latency does not fall below it.
    EXPECT_EQ (StreamingAligner (rate, settings).latencySamples(), 960);

    settings.windowMs = 0.001; // 0.048 samples
    StreamingAligner tiny (rate, settings);
    StreamingAlignerProbe probe { tiny };
    // A fraction of a sample still gives a one-sample window, never zero.
    EXPECT_EQ (probe.windowSamples(), 1);
    // A one-point Hann window is its own first point, so it is 0.
    EXPECT_EQ (probe.hannWindow(), std::vector<float> { 0.0f });
}

TEST (StreamingAlignerSettings, hannWindowIsSymmetricAndZeroAtBothEnds)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    const auto& hann = StreamingAlignerProbe { aligner }.hannWindow();
    // Indices 3000 and 8999 sum to 11999, so they mirror each other about the centre at 5999.5.
    // Index 5999 lies next to that centre, which puts it within float tolerance of 1.
    ASSERT_EQ (hann.size(), 12000u);
    EXPECT_EQ (hann.front(), 0.0f);
    // Only the first point is compared exactly; the last one is allowed rounding.
    EXPECT_NEAR (hann.back(), 0.0f, 1e-12);
    EXPECT_FLOAT_EQ (hann[5999], 1.0f);
    EXPECT_FLOAT_EQ (hann[3000], hann[8999]);
}

TEST (StreamingAlignerSettings, invalidRecordsAreRejectedWithOneMessage)
{
    using Change = std::function<void (StreamingAlignerSettings&)>;
    // Each entry names one invalid change and the code that makes it. The name is printed on
    // failure because every cause yields the same message. A 1e12 ms range is 4.8e13 samples at
    // 48000 Hz, which is far above the largest int of about 2.1e9.
    const std::vector<std::pair<const char*, Change>> invalid {
        { "window 0", [] (auto& s) { s.windowMs = 0.0; } },
        { "hop NaN", [] (auto& s) { s.hopMs = std::nan (""); } },
        { "range negative", [] (auto& s) { s.maxDelayMs = -1.0; } },
        { "crossfade 0", [] (auto& s) { s.crossfadeMs = 0.0; } },
        { "step 0", [] (auto& s) { s.maxStepMs = 0.0; } },
        { "track radius 0", [] (auto& s) { s.trackRadiusMs = 0.0; } },
        { "acquisition 0", [] (auto& s) { s.acquisitionMs = 0.0; } },
        { "negative margin", [] (auto& s) { s.polarityMargin = -0.01; } },
        { "no candidates", [] (auto& s) { s.minCandidates = 0; } },
        { "no votes", [] (auto& s) { s.minPolarityVotes = 0; } },
        { "candidates above the list", [] (auto& s) { s.minCandidates = s.maxCandidates + 1; } },
        { "votes above the list", [] (auto& s) { s.minPolarityVotes = s.maxCandidates + 1; } },
        { "negative penalty", [] (auto& s) { s.transitionPenalty = -0.001; } },
        { "negative threshold", [] (auto& s) { s.activityThreshold = -1e-5; } },
        { "negative silence", [] (auto& s) { s.silenceRearmMs = -1.0; } },
        { "negative trim bound", [] (auto& s) { s.maxManualOffsetMs = -1.0; } },
        { "curve radius 0", [] (auto& s) { s.curveRadiusMs = 0.0; } },
        { "transition radius 0", [] (auto& s) { s.transitionRadiusMs = 0.0; } },
        { "coarse radius 0 without onsets", [] (auto& s) { s.coarseRadiusMs = 0.0; } },
        // Times whose sample counts cannot be represented.
        { "infinite window", [] (auto& s) { s.windowMs = std::numeric_limits<double>::infinity(); } },
        { "infinite trim bound", [] (auto& s) { s.maxManualOffsetMs = std::numeric_limits<double>::infinity(); } },
        { "infinite step", [] (auto& s) { s.maxStepMs = std::numeric_limits<double>::infinity(); } },
        { "huge range", [] (auto& s) { s.maxDelayMs = 1e12; } },
    };
    for (const auto& [name, change] : invalid)
    {
        // Each change starts again from a fresh copy, so exactly one field is invalid per case and
        // an earlier change cannot make a later case fail.
        auto settings = Veskar::dialogueAlignerSettings;
        change (settings);
        EXPECT_EQ (constructionError (rate, settings), "invalid streaming aligner settings") << name;
    }

    // A zero or negative sample rate is refused with the same message as bad settings.
    EXPECT_EQ (constructionError (0, Veskar::dialogueAlignerSettings), "invalid streaming aligner settings");
    EXPECT_EQ (constructionError (-48000, Veskar::musicAlignerSettings), "invalid streaming aligner settings");

    // These values mark the edges the validation allows. Smoothing above 1 and a negative minimum
    // correlation pass. Zero silence and a zero trim bound pass, although their negative values
    // are refused.
    auto accepted = Veskar::dialogueAlignerSettings;
    accepted.smoothing = 5.0;
    accepted.minCorrelation = -0.5;
    accepted.silenceRearmMs = 0.0;
    accepted.maxManualOffsetMs = 0.0;
    EXPECT_EQ (constructionError (rate, accepted), "");
}

TEST (StreamingAligner, startsWithNoEstimateNoFlagAndUnitGain)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    StreamingAlignerProbe probe { aligner };
    const auto e = aligner.latestEstimate();
    EXPECT_EQ (e.delaySamples, 0);
    EXPECT_EQ (e.correlation, 0.0);
    EXPECT_EQ (e.polarity, +1);
    EXPECT_EQ (e.refinedDelaySamples, 0.0);
    EXPECT_FALSE (aligner.consumeRearmFlag());
    EXPECT_EQ (probe.polarityGain(), 1.0);
    // A fade position equal to the fade length means no crossfade is running.
    EXPECT_EQ (probe.gainFadePosition(), probe.fadeSamples());
    EXPECT_EQ (aligner.nextPolarityGain(), 1.0f);
    EXPECT_FALSE (probe.polarityDecided()); // autoPolarity: the vote is open

    auto fixedPolarity = Veskar::musicAlignerSettings;
    fixedPolarity.autoPolarity = false;
    StreamingAligner fixed (rate, fixedPolarity);
    // With automatic polarity off, polarity counts as decided from the start.
    EXPECT_TRUE (StreamingAlignerProbe { fixed }.polarityDecided());
}

TEST (StreamingAligner, manualTrimBecomesFractionalClampedSamples)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    StreamingAlignerProbe probe { aligner };
    const double infinity = std::numeric_limits<double>::infinity();
    // The expected sample counts follow at 48000 Hz. A trim of 0.01 ms gives 0.48 and -3.5 ms
    // gives -168. At 0.00002 ms, 0.00096 samples snap to 0. A 25 ms trim would be 1200 samples but
    // is clamped to ±960. NaN and infinities become 0 rather than the bound.
    const std::vector<std::pair<double, double>> cases {
        { 0.01, 0.48 }, { 0.00002, 0.0 }, { -0.00002, 0.0 }, { 25.0, 960.0 }, { -25.0, -960.0 },
        { -3.5, -168.0 }, { std::nan (""), 0.0 }, { infinity, 0.0 }, { -infinity, 0.0 },
    };
    for (const auto& [ms, samples] : cases)
    {
        // One aligner serves every case; each call replaces the previous trim.
        aligner.setManualDelayOffsetMs (ms);
        EXPECT_DOUBLE_EQ (probe.manualOffsetSamples(), samples) << ms;
    }
}

TEST (StreamingAligner, polarityOverrideMapsBySignAndRestartsNothingOnRepeat)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    StreamingAlignerProbe probe { aligner };
    const int fade = probe.fadeSamples();

    // Only the sign of the override counts: -3 asks for -1 and restarts the crossfade from
    // position 0.
    aligner.setPolarityOverride (-3);
    EXPECT_EQ (probe.gainFadePosition(), 0);
    for (int k = 0; k < 10; ++k)
        aligner.nextPolarityGain();
    aligner.setPolarityOverride (-1); // same sign: the running crossfade goes on
    // The ten gains drawn before the repeat leave the fade at 10; the repeat did not reset it.
    EXPECT_EQ (probe.gainFadePosition(), 10);
    for (int k = 10; k < fade; ++k)
        aligner.nextPolarityGain();
    EXPECT_EQ (probe.polarityGain(), -1.0);

    // A positive override of 5 means +1, a different gain, so the fade restarts.
    aligner.setPolarityOverride (5);
    EXPECT_EQ (probe.gainFadePosition(), 0);
    for (int k = 0; k < fade; ++k)
        aligner.nextPolarityGain();
    EXPECT_EQ (aligner.nextPolarityGain(), 1.0f);

    aligner.setPolarityOverride (0); // automatic with detected +1: the gain is already there
    // Override 0 returns polarity to detection, which reports +1. The target equals the current
    // gain, so no fade starts.
    EXPECT_EQ (probe.gainFadePosition(), fade);
}

TEST (StreamingAligner, polarityCrossfadeIsARaisedCosineEndingExactlyOnTheNewGain)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    StreamingAlignerProbe probe { aligner };
    const int fade = probe.fadeSamples(); // 240

    aligner.setPolarityOverride (-1);
    for (int k = 1; k <= fade; ++k)
    {
        // w rises from 0 to 1 along a raised cosine, and the gain moves from +1 to -1 as 1 - 2w.
        // At k = 120, w is 0.5 and the gain is 0. At k = 240, w is 1 and the gain must be exactly
        // -1.
        const double w = 0.5 - 0.5 * std::cos (std::numbers::pi * k / fade);
        const float gain = aligner.nextPolarityGain();
        EXPECT_NEAR (gain, 1.0 - 2.0 * w, 1e-7) << k;
        if (k == fade / 2)
            EXPECT_NEAR (gain, 0.0f, 1e-7);
        if (k == fade)
            EXPECT_EQ (gain, -1.0f);
    }
    EXPECT_EQ (probe.polarityGain(), -1.0);
    // Once the fade is complete, every further call keeps returning the target gain.
    EXPECT_EQ (aligner.nextPolarityGain(), -1.0f);
}

TEST (StreamingAligner, anInterruptedPolarityCrossfadeTurnsBackFromTheGainLastApplied)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    const int fade = StreamingAlignerProbe { aligner }.fadeSamples();

    aligner.setPolarityOverride (-1);
    float last = 1.0f;
    for (int k = 0; k < fade / 2; ++k)
        last = aligner.nextPolarityGain();
    // After half the fade, the gain is near 0.
    ASSERT_NEAR (last, 0.0f, 1e-6);

    aligner.setPolarityOverride (0); // back to the detected +1, smoothly from where it was
    float previous = last;
    for (int k = 1; k <= fade; ++k)
    {
        const float gain = aligner.nextPolarityGain();
        EXPECT_GE (gain, previous) << k;
        // A raised cosine spanning 1 changes by at most pi / 480, about 0.0065 per sample, over
        // 240 samples. That limit holds only if the new fade starts from the gain last applied.
        EXPECT_LT (gain - previous, 0.01f) << k; // no jump: at most pi / 2F per sample
        previous = gain;
    }
    // The restarted fade still ends exactly on the target gain.
    EXPECT_EQ (previous, 1.0f);
}

TEST (StreamingAligner, consumeRearmFlagReportsOnce)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    // The probe marks the aligner as locked directly, so silence has a lock to rearm.
    StreamingAlignerProbe { aligner }.locked() = true;
    const std::vector<float> silence (24000, 0.0f);
    std::vector<float> out (silence.size());
    // Both inputs read the same silent buffer, and 24000 samples are half a second at 48000 Hz.
    aligner.process (silence.data(), silence.data(), out.data(), silence.size());
    EXPECT_TRUE (aligner.consumeRearmFlag());
    // Reading the flag clears it, so a second read is false.
    EXPECT_FALSE (aligner.consumeRearmFlag());
}

TEST (StreamingAligner, rearmKeepsTheStreamAndTheEstimateAndHeadsTheGainBackToNormal)
{
    auto settings = fastSettings();
    StreamingAligner aligner (rate, settings);
    StreamingAlignerProbe probe { aligner };
    const auto boom = TestSignals::whiteNoise (4000, 11);
    std::vector<float> out (boom.size());
    // Only the first 2000 of the 4000 noise samples are processed, which the stream count checks
    // later.
    aligner.process (boom.data(), boom.data(), out.data(), 2000);

    // The lock at delay 5.4 with polarity -1 is injected through the probe, not detected from the
    // signal.
    probe.lockAt (5.4, -1);
    const int fade = probe.fadeSamples();
    // Drawing a full fade's worth of gains brings the applied gain to -1 before the rearm.
    for (int k = 0; k < fade; ++k)
        aligner.nextPolarityGain();
    ASSERT_EQ (probe.polarityGain(), -1.0);
    const auto before = aligner.latestEstimate();

    aligner.rearmAcquisition();
    EXPECT_FALSE (probe.locked());
    EXPECT_FALSE (probe.hasEstimate());
    EXPECT_EQ (probe.detectedPolarity(), +1);
    // The rearm restarts the fade from 0 towards the detected +1.
    EXPECT_EQ (probe.gainFadePosition(), 0); // heading back to +1
    // The delay in use, the sample count and the last estimate all survive the rearm; only lock,
    // estimate availability and detected polarity are reset.
    EXPECT_EQ (probe.currentDelay(), 5.4);
    EXPECT_EQ (probe.totalSamples(), 2000);
    EXPECT_EQ (aligner.latestEstimate().refinedDelaySamples, before.refinedDelaySamples);
    EXPECT_EQ (aligner.latestEstimate().polarity, -1);
    EXPECT_EQ (aligner.latestEstimate().correlation, 1.0);
}
