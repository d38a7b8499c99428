// After the lock: held estimates, curve tracking of a moving delay, and the local re-search.

#include "AlignerTestSupport.h"
#include "StreamingAlignerProbe.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AlignerTest;
using Veskar::StreamingAligner;
using Veskar::StreamingAlignerProbe;

namespace
{
constexpr std::size_t hop = 2400; // both settings constants at 48 kHz

/** Streams hop by hop and returns the refined delay published after each hop. */
std::vector<double> publishedAfterEachHop (StreamingAligner& aligner, const std::vector<float>& boom, const std::vector<float>& lav)
{
    std::vector<double> published;
    stream (aligner, boom, lav, hop, [&] (std::size_t) { published.push_back (aligner.latestEstimate().refinedDelaySamples); });
    return published;
}
} // namespace

TEST (PostLockTracking, dialogueFollowsADelayDriftingByAFractionOfASamplePerHop)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    StreamingAlignerProbe { aligner }.lockAt (20.0);
    // 0.05 samples later every hop, for 2 seconds (40 hops: 2 samples in all).
    const auto delayAt = [] (double time) { return 20.0 + 0.05 * time / static_cast<double> (hop); };
    const auto boom = TestSignals::smoothNoise (2 * rate, 51);
    const auto lav = TestSignals::delayedAlong (boom, [&] (std::size_t i) { return delayAt (static_cast<double> (i)); });

    const auto published = publishedAfterEachHop (aligner, boom, lav);
    for (std::size_t h = 10; h < published.size(); ++h)
    {
        // The window measures the delay at its centre, half a window back.
        const double time = static_cast<double> ((h + 1) * hop) - 6000.0;
        EXPECT_NEAR (published[h], delayAt (time), 0.15) << h;
    }
    EXPECT_GT (published.back(), 21.5);
}

TEST (PostLockTracking, aJumpBeyondTheStepLimitIsApproachedInSteps)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings); // one step: 48 samples
    StreamingAlignerProbe probe { aligner };
    probe.lockAt (20.0);
    const auto boom = TestSignals::whiteNoise (rate * 3 / 2, 52);
    const auto before = TestSignals::shifted (boom, 20);
    const auto after = TestSignals::shifted (boom, 120); // within the curve radius of 144
    std::vector<float> lav (before.begin(), before.begin() + rate);
    lav.insert (lav.end(), after.begin() + rate, after.end());

    const auto published = publishedAfterEachHop (aligner, boom, lav);
    std::vector<double> distinct { 20.0 };
    for (double d : published)
    {
        EXPECT_LE (std::abs (d - distinct.back()), 48.0 + 1e-9);
        if (d != distinct.back())
            distinct.push_back (d);
    }
    EXPECT_EQ (distinct, (std::vector<double> { 20.0, 68.0, 116.0, 120.0 }));
    EXPECT_EQ (probe.lockedDelay(), 20); // the tracking span stays centred on the lock
}

TEST (PostLockTracking, aMoveBeyondTheCurveRadiusIsNotFollowed)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    StreamingAlignerProbe { aligner }.lockAt (20.0);
    const auto boom = TestSignals::whiteNoise (rate, 53);
    const auto published = publishedAfterEachHop (aligner, boom, TestSignals::shifted (boom, 220));
    for (double d : published)
        EXPECT_EQ (d, 20.0);
}

TEST (PostLockTracking, aHeldLockIgnoresAMovingTarget)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    StreamingAlignerProbe { aligner }.lockAt (20.0);
    const auto boom = TestSignals::plucks (rate, rate, 54);
    const auto published = publishedAfterEachHop (aligner, boom, TestSignals::shifted (boom, 25));
    for (double d : published)
        EXPECT_EQ (d, 20.0);
}

namespace
{
/** A dialogue aligner locked at `delay` whose analysis windows a test writes directly. */
struct LockedWindows
{
    StreamingAligner aligner;
    StreamingAlignerProbe probe { aligner };

    LockedWindows (const Veskar::StreamingAlignerSettings& settings, double delay, int polarity = +1)
        : aligner (rate, settings)
    {
        probe.lockAt (delay, polarity);
    }
};
} // namespace

TEST (PostLockTracking, equalCurveScoresGoToTheLowerLag)
{
    auto settings = Veskar::dialogueAlignerSettings;
    settings.fractionalDelay = false;
    LockedWindows locked (settings, 4.0);
    auto& probe = locked.probe;
    // One boom impulse, two equal lav impulses 3 and 5 samples later.
    std::fill (probe.boomWindow().begin(), probe.boomWindow().end(), 0.0f);
    std::fill (probe.lavWindow().begin(), probe.lavWindow().end(), 0.0f);
    probe.boomWindow()[6000] = 1.0f;
    probe.lavWindow()[6003] = probe.lavWindow()[6005] = 1.0f;
    probe.trackAfterLock();
    EXPECT_EQ (locked.aligner.latestEstimate().delaySamples, 3);
    EXPECT_NEAR (locked.aligner.latestEstimate().correlation, 1.0 / std::sqrt (2.0), 1e-12);
}

TEST (PostLockTracking, theProgrammeChargesThePenaltyPerSampleOfMoveWithinTheTransitionRadius)
{
    LockedWindows locked (Veskar::dialogueAlignerSettings, 0.0); // span -144 .. 144, T 48
    auto& probe = locked.probe;
    std::fill (probe.lavWindow().begin(), probe.lavWindow().end(), 0.0f); // no lag scores: c = 0
    probe.trackingCurveReady() = true;
    probe.trackingCurveStart() = -144;
    probe.trackingScores().assign (289, -10.0);
    probe.trackingScores()[144] = 0.0; // lag 0
    probe.trackAfterLock();

    const auto& scores = probe.trackingScores();
    EXPECT_EQ (scores[144], 0.0);
    EXPECT_NEAR (scores[144 + 48], -0.048, 1e-12);
    EXPECT_NEAR (scores[144 - 48], -0.048, 1e-12);
    EXPECT_EQ (scores[144 + 49], -10.0); // out of reach in one update
    EXPECT_EQ (locked.aligner.latestEstimate().correlation, 1.0); // nothing published
}

TEST (PostLockTracking, theCurveSpanIsClippedToTheSearchRange)
{
    LockedWindows locked (Veskar::dialogueAlignerSettings, 900.0);
    locked.probe.trackAfterLock();
    EXPECT_EQ (locked.probe.trackingCurveStart(), 756);
    EXPECT_EQ (locked.probe.trackingScores().size(), 205u); // 756 .. 960
}

TEST (PostLockTracking, theLocalReSearchPublishesTheDetectedPolarityNearTheLock)
{
    auto settings = Veskar::dialogueAlignerSettings;
    settings.curveTracking = false; // re-search within 0.25 ms: 12 samples
    const auto boom = TestSignals::whiteNoise (12000, 55);
    for (const auto& [trueDelay, found] : { std::pair { 32, true }, std::pair { 45, false } })
    {
        LockedWindows locked (settings, 30.0, -1);
        auto& probe = locked.probe;
        probe.boomWindow() = boom;
        probe.invertedLavWindow() = TestSignals::shifted (boom, trueDelay); // the target, corrected
        probe.trackAfterLock();
        const auto e = locked.aligner.latestEstimate();
        EXPECT_EQ (e.delaySamples, found ? trueDelay : 30) << trueDelay; // 45 lies outside 18 .. 42
        EXPECT_EQ (e.polarity, -1);
    }
}
