// The per-sample road: latency, trim, interpolated reads, crossfades, chunking and the silence
// re-arm.

#include "AlignerTestSupport.h"
#include "StreamingAlignerProbe.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

using namespace AlignerTest;
using Veskar::StreamingAligner;
using Veskar::StreamingAlignerProbe;

namespace
{
// A ramp makes the read delay visible in the output: sample i holds i / 4096 exactly.
std::vector<float> ramp (std::size_t length)
{
    // Dividing by 4096, a power of two, is exact in float for every index below 2^24, so each
    // sample's value encodes its index with no rounding.
    std::vector<float> samples (length);
    for (std::size_t i = 0; i < length; ++i)
        samples[i] = static_cast<float> (i) / 4096.0f;
    return samples;
}

// The inverse of ramp. It turns an output value back into the lav time it was read from, including
// fractional times from interpolation; for example, 0.5 maps to 2048.
double rampTime (float sample) { return static_cast<double> (sample) * 4096.0; }

Veskar::StreamingAlignerSettings heldFastSettings()
{
    auto settings = fastSettings();
    settings.holdAfterLock = true; // updates change nothing once a test has set up a lock
    return settings;
}
} // namespace

TEST (StreamingAlignerSampleRoad, nullBuffersThrowAndEmptyCallsChangeNothing)
{
    StreamingAligner aligner (rate, fastSettings());
    float sample = 0.0f;
    for (int missing = 0; missing < 3; ++missing)
    {
        try
        {
            // Each pass makes exactly one of boom, lav or out null. The throw must happen even
            // when the call carries zero samples.
            aligner.process (missing == 0 ? nullptr : &sample, missing == 1 ? nullptr : &sample, missing == 2 ? nullptr : &sample, 0);
            FAIL() << missing;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), "streaming buffers must not be null");
        }
    }
    // With valid pointers, a zero-length call returns without advancing totalSamples.
    aligner.process (&sample, &sample, &sample, 0);
    EXPECT_EQ (StreamingAlignerProbe { aligner }.totalSamples(), 0);
}

TEST (StreamingAlignerSampleRoad, beforeTheLockTheOutputIsTheTargetDelayedByTheLatency)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    const auto boom = TestSignals::whiteNoise (16000, 21);
    const auto lav = TestSignals::shifted (boom, 30);
    const auto out = stream (aligner, boom, lav);
    ASSERT_EQ (aligner.latencySamples(), 6000);
    // The first 6000 outputs are zero. After that, every output is the lav exactly 6000 samples
    // back, with no interpolation.
    for (std::size_t j = 0; j < out.size(); ++j)
        ASSERT_EQ (out[j], j < 6000 ? 0.0f : lav[j - 6000]) << j;
}

TEST (StreamingAlignerSampleRoad, anyChunkingGivesBitIdenticalOutputAlsoInPlace)
{
    // A drifting, inverted target: the run locks, flips the polarity and crossfades the delay.
    const auto boom = TestSignals::smoothNoise (rate / 2, 22);
    const auto lav = TestSignals::delayedAlong (boom, [] (std::size_t i) { return 20.0 + 30.0 * static_cast<double> (i) / rate; });
    const auto inverted = TestSignals::inverted (lav);

    const auto run = [&] (std::size_t chunk, bool inPlace)
    {
        StreamingAligner aligner (rate, fastSettings());
        aligner.setManualDelayOffsetMs (0.3);
        if (! inPlace)
            return stream (aligner, boom, inverted, chunk);
        auto buffer = inverted;
        // A chunk of 0 sends the whole buffer in one call.
        const std::size_t step = chunk == 0 ? buffer.size() : chunk;
        for (std::size_t start = 0; start < buffer.size(); start += step)
        {
            const auto n = std::min (step, buffer.size() - start);
            // In place: lav and out share one buffer, and the result must still match the
            // out-of-place reference bit for bit.
            aligner.process (boom.data() + start, buffer.data() + start, buffer.data() + start, n);
        }
        EXPECT_EQ (aligner.latestEstimate().polarity, -1);
        return buffer;
    };

    const auto reference = run (0, false);
    for (std::size_t chunk : { 1, 7, 512 })
        EXPECT_EQ (run (chunk, false), reference) << chunk;
    EXPECT_EQ (run (0, true), reference);
    EXPECT_EQ (run (7, true), reference);
}

TEST (StreamingAlignerSampleRoad, theFirstUpdateComesWithTheWindowThenEveryHop)
{
    const auto boom = TestSignals::whiteNoise (2500, 23);
    for (std::size_t chunk : { 1, 7, 0 })
    {
        // The first update fires when 960 samples have arrived. Each later update fires 240
        // samples after the one before.
        StreamingAligner aligner (rate, fastSettings()); // window 960, hop 240
        StreamingAlignerProbe probe { aligner };
        std::vector<float> out (boom.size());
        // Every update of this active input counts one hop of active time.
        const auto feedTo = [&] (std::int64_t time)
        {
            while (probe.totalSamples() < time)
            {
                const auto start = static_cast<std::size_t> (probe.totalSamples());
                const auto n = std::min<std::size_t> (chunk == 0 ? boom.size() : chunk, static_cast<std::size_t> (time) - start);
                aligner.process (boom.data() + start, boom.data() + start, out.data() + start, n);
            }
        };
        // One sample short of a full window, so no update has run yet.
        feedTo (959);
        EXPECT_EQ (probe.activeSamples(), 0) << chunk;
        feedTo (960);
        EXPECT_EQ (probe.activeSamples(), 240) << chunk;
        // One sample short of 960 + 240, so the second update has not run yet.
        feedTo (1199);
        EXPECT_EQ (probe.activeSamples(), 240) << chunk;
        feedTo (1200);
        EXPECT_EQ (probe.activeSamples(), 480) << chunk;
    }
}

TEST (StreamingAlignerSampleRoad, halfASampleOfTrimReadsHalfwayBetweenTwoSamples)
{
    StreamingAligner aligner (rate, fastSettings()); // latency 480, no lock within 3000 samples
    // This trim is half a sample expressed in milliseconds. Positive trim moves the read 0.5
    // samples later than latency 480, so it falls between j - 480 and j - 479.
    aligner.setManualDelayOffsetMs (0.5 * 1000.0 / rate);
    const auto boom = TestSignals::whiteNoise (3000, 24);
    const auto out = stream (aligner, boom, boom);
    for (std::size_t j = 480; j < out.size(); ++j)
    {
        // Written as 0.5 * (b - a) + a, the exact float form that the equality check expects.
        const float a = boom[j - 480], b = boom[j - 479];
        ASSERT_EQ (out[j], 0.5f * (b - a) + a) << j;
    }
}

TEST (StreamingAlignerSampleRoad, readsAtOrPastTheNewestSampleOrOutsideTheRingAreSilent)
{
    auto settings = fastSettings();
    settings.maxManualOffsetMs = 20.0; // trim range beyond the latency
    StreamingAligner aligner (rate, settings);
    StreamingAlignerProbe probe { aligner };
    const auto boom = TestSignals::whiteNoise (3000, 25);

    // A trim of latency - 1 reads the sample before the newest; a trim of the latency the
    // newest itself, which cannot be interpolated yet.
    aligner.setManualDelayOffsetMs (479.0 * 1000.0 / rate);
    // Trim 479 puts the read time at j - 1, one sample before the newest, so the output is the
    // input delayed by one sample.
    const auto justReadable = stream (aligner, boom, boom);
    for (std::size_t j = 1; j < justReadable.size(); ++j)
        ASSERT_FLOAT_EQ (justReadable[j], boom[j - 1]) << j;

    // Trim equal to the latency puts the read time on the newest sample. That sample has no later
    // neighbour to interpolate with, so all 100 outputs are zero.
    aligner.setManualDelayOffsetMs (480.0 * 1000.0 / rate);
    std::vector<float> out (100);
    aligner.process (boom.data(), boom.data(), out.data(), out.size());
    EXPECT_EQ (out, std::vector<float> (100, 0.0f));

    // Non-finite times and times older than the ring read as silence.
    const double newest = static_cast<double> (probe.totalSamples() - 1);
    // The ring holds ringSize samples, so the oldest readable time is totalSamples - ringSize.
    const double oldest = static_cast<double> (probe.totalSamples()) - static_cast<double> (probe.ringSize());
    EXPECT_NE (aligner.readLav (oldest), 0.0f);
    // Half a sample before the oldest would need a sample that has already left the ring.
    EXPECT_EQ (aligner.readLav (oldest - 0.5), 0.0f);
    EXPECT_NE (aligner.readLav (newest - 1.0), 0.0f);
    EXPECT_EQ (aligner.readLav (newest), 0.0f);
    // A negative time lies before the stream began.
    EXPECT_EQ (aligner.readLav (-0.5), 0.0f);
    for (double t : { std::nan (""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
        EXPECT_EQ (aligner.readLav (t), 0.0f) << t;
}

namespace
{
/** An aligner locked at delay 0 on a ramp, 2000 samples in, that has just published delay 40:
    a delay crossfade is about to start. The updates change nothing (the lock is held). */
struct RampCrossfade
{
    // The members are declared in this order because probe refers to aligner, which must be built
    // first.
    StreamingAligner aligner { rate, heldFastSettings() };
    StreamingAlignerProbe probe { aligner };
    std::vector<float> lav = ramp (4000);
    std::vector<float> out = std::vector<float> (lav.size());

    RampCrossfade()
    {
        // Boom equals lav for the first 2000 samples, then the probe installs the lock at delay 0.
        aligner.process (lav.data(), lav.data(), out.data(), 2000);
        probe.lockAt (0.0);
        probe.publish (40, 40.0, 0.9, +1); // a later publication crossfades
    }

    void process (std::size_t start, std::size_t n) { aligner.process (lav.data() + start, lav.data() + start, out.data() + start, n); }
};
} // namespace

TEST (StreamingAlignerSampleRoad, delayCrossfadeIsARaisedCosineEndingExactlyOnTheNewRead)
{
    RampCrossfade run;
    auto& [aligner, probe, lav, out] = run;
    EXPECT_EQ (aligner.latestEstimate().delaySamples, 40);

    const int fade = probe.fadeSamples(); // 48
    run.process (2000, static_cast<std::size_t> (fade) + 1);
    for (int k = 1; k <= fade; ++k)
    {
        const auto j = static_cast<std::size_t> (2000 + k - 1);
        // A raised-cosine weight: at k = fade it equals 1, and at k = fade / 2 = 24 it equals 0.5.
        const double w = 0.5 - 0.5 * std::cos (std::numbers::pi * k / fade);
        // The old read sits at delay 0, at j - 480. The new read sits 40 samples later in the lav,
        // at j - 440.
        const double a = lav[j - 480], b = lav[j - 480 + 40];
        EXPECT_NEAR (out[j], (1.0 - w) * a + w * b, 1e-6) << k;
        if (k == fade)
            EXPECT_EQ (out[j], static_cast<float> (b));
    }
    EXPECT_EQ (probe.currentDelay(), 40.0);
    // Once the fade ends, currentDelay is 40 and the next sample reads j - 440 directly.
    EXPECT_EQ (out[2000 + static_cast<std::size_t> (fade)], lav[2000 + static_cast<std::size_t> (fade) - 440]);
}

TEST (StreamingAlignerSampleRoad, anInterruptedDelayCrossfadeTurnsBackFromTheDelayLastRead)
{
    RampCrossfade run;
    auto& [aligner, probe, lav, out] = run;
    const auto half = static_cast<std::size_t> (probe.fadeSamples() / 2);
    run.process (2000, half);
    // Halfway through the fade, at k = 24, w = 0.5. The delay read there is 0 + 0.5 * 40 = 20, and
    // the new fade starts from that value rather than from 40.
    probe.publish (0, 0.0, 0.9, +1); // back to 0 halfway through
    EXPECT_NEAR (probe.fadeFromDelay(), 20.0, 1e-9);
    run.process (2000 + half, 200);

    // The delay the output reads moves smoothly up to 20 and back to 0, never jumping.
    double previousDelay = 0.0;
    for (std::size_t j = 2000; j < 2000 + 200; ++j)
    {
        // The ramp turns each output into the time it was read from. Subtracting j - 480 leaves
        // the delay in effect at sample j.
        const double delay = rampTime (out[j]) - static_cast<double> (j - 480);
        EXPECT_LT (std::abs (delay - previousDelay), 1.5) << j;
        previousDelay = delay;
    }
    EXPECT_NEAR (previousDelay, 0.0, 1e-3);
}

TEST (StreamingAlignerSampleRoad, silenceReArmsALockAtExactlyTheSilenceLength)
{
    const std::vector<float> silence (30000, 0.0f);
    std::vector<float> out (silence.size());
    const auto feed = [&] (StreamingAligner& aligner, std::size_t n, float level = 0.0f)
    {
        std::vector<float> input (n, level);
        aligner.process (input.data(), input.data(), out.data(), n);
    };

    // 500 ms at this rate is 24000 samples.
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings); // 500 ms: 24000 samples
    StreamingAlignerProbe probe { aligner };
    probe.locked() = true;
    // 23999 silent samples, one short of the re-arm length, so the lock holds and no flag is
    // raised.
    feed (aligner, 23999);
    EXPECT_TRUE (probe.locked());
    EXPECT_FALSE (aligner.consumeRearmFlag());
    feed (aligner, 1);
    EXPECT_FALSE (probe.locked());
    EXPECT_TRUE (aligner.consumeRearmFlag());

    // One sample above the threshold restarts the count; samples at it are silent.
    probe.locked() = true;
    // Samples at 1e-5 count as silence, while the single 2e-5 sample is above the threshold and
    // restarts the count from zero.
    feed (aligner, 10000, 1e-5f);
    feed (aligner, 1, 2e-5f);
    feed (aligner, 23999);
    EXPECT_TRUE (probe.locked());
    feed (aligner, 1);
    EXPECT_FALSE (probe.locked());
    EXPECT_TRUE (aligner.consumeRearmFlag());

    // A stretch whose 24000th silent sample finds no lock never re-arms, even once locked.
    feed (aligner, 1, 0.5f);
    feed (aligner, 24000);
    probe.locked() = true;
    feed (aligner, 30000);
    EXPECT_TRUE (probe.locked());
    EXPECT_FALSE (aligner.consumeRearmFlag());
}

TEST (StreamingAlignerSampleRoad, silenceLengthsThatRoundToZeroNeverReArm)
{
    std::vector<float> silence (100, 0.0f), out (100);
    // At this rate, 0.01 ms is 0.48 samples and rounds to 0, so it never re-arms. 0.03 ms is 1.44
    // samples and rounds to 1, so a single silent sample re-arms. 0 never re-arms.
    for (const auto& [ms, rearms] : { std::pair { 0.01, false }, std::pair { 0.03, true }, std::pair { 0.0, false } })
    {
        auto settings = Veskar::musicAlignerSettings;
        settings.silenceRearmMs = ms; // 0.48 samples rounds to 0, 1.44 to 1
        StreamingAligner aligner (rate, settings);
        StreamingAlignerProbe { aligner }.locked() = true;
        aligner.process (silence.data(), silence.data(), out.data(), 1);
        EXPECT_EQ (aligner.consumeRearmFlag(), rearms) << ms;
        // Further silence raises no second flag: either the first sample already cleared the lock,
        // or the length rounds to zero.
        aligner.process (silence.data(), silence.data(), out.data(), silence.size());
        EXPECT_FALSE (aligner.consumeRearmFlag()) << ms;
    }
}
