// The per-hop update: candidates, polarity vote, lock, publication, and the two settings
// constants end to end.

#include "AlignerTestSupport.h"
#include "StreamingAlignerProbe.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AlignerTest;
using Veskar::DelayCandidate;
using Veskar::DelayEstimate;
using Veskar::StreamingAligner;
using Veskar::StreamingAlignerProbe;

namespace
{
DelayEstimate estimateOf (int delay, double correlation) { return { delay, correlation, +1, static_cast<double> (delay) }; }
} // namespace

TEST (EstimateUpdate, theVoteTakesBothScoresWhenEitherPassesEachListOnlyItsOwn)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings); // minCorrelation 0.35
    StreamingAlignerProbe probe { aligner };

    probe.gatherCandidates (estimateOf (5, 0.40), estimateOf (-3, 0.10), 1.0);
    EXPECT_EQ (probe.polarityVotes(), 1);
    EXPECT_DOUBLE_EQ (probe.normalScoreSum(), 0.40);
    EXPECT_DOUBLE_EQ (probe.invertedScoreSum(), 0.10);
    EXPECT_EQ (probe.normalCandidates().size(), 1u);
    EXPECT_TRUE (probe.invertedCandidates().empty());

    probe.gatherCandidates (estimateOf (5, 0.30), estimateOf (-3, 0.34), 1.0);
    EXPECT_EQ (probe.polarityVotes(), 1);
    EXPECT_EQ (probe.normalCandidates().size(), 1u);

    probe.gatherCandidates (estimateOf (5, 0.20), estimateOf (-3, 0.35), 2.0);
    EXPECT_EQ (probe.polarityVotes(), 2);
    EXPECT_DOUBLE_EQ (probe.voteWeightSum(), 3.0);
    EXPECT_DOUBLE_EQ (probe.invertedScoreSum(), 0.10 + 0.70);
    ASSERT_EQ (probe.invertedCandidates().size(), 1u);
    EXPECT_EQ (probe.invertedCandidates()[0].weight, 2.0);

    // Once the polarity is decided candidates are still gathered, but no more votes.
    probe.polarityDecided() = true;
    probe.gatherCandidates (estimateOf (6, 0.9), estimateOf (-3, 0.1), 1.0);
    EXPECT_EQ (probe.polarityVotes(), 2);
    EXPECT_EQ (probe.normalCandidates().size(), 2u);
}

TEST (EstimateUpdate, aFullListDropsItsOldestCandidate)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings); // 32 candidates
    StreamingAlignerProbe probe { aligner };
    for (int delay = 0; delay < 33; ++delay)
        probe.gatherCandidates (estimateOf (delay, 0.9), estimateOf (delay, 0.0), 1.0);
    ASSERT_EQ (probe.normalCandidates().size(), 32u);
    EXPECT_EQ (probe.normalCandidates().front().delaySamples, 1);
    EXPECT_EQ (probe.normalCandidates().back().delaySamples, 32);
}

TEST (EstimateUpdate, thePolarityVoteNeedsAcquisitionVotesAndTheMargin)
{
    auto settings = Veskar::dialogueAlignerSettings;
    settings.polarityMargin = 0.25;
    struct Case
    {
        double normal, inverted;
        int votes;
        bool acquired;
        bool decided;
        int polarity;
    };
    for (const auto& c : { Case { 0.5, 0.75, 5, true, true, -1 },   // exactly at the margin
                           Case { 0.5, 0.7, 5, true, true, +1 },    // short of it
                           Case { 0.5, 0.75, 4, true, false, +1 },  // too few votes
                           Case { 0.5, 0.75, 5, false, false, +1 } }) // not acquired yet
    {
        StreamingAligner aligner (rate, settings);
        StreamingAlignerProbe probe { aligner };
        for (int v = 0; v < c.votes; ++v)
            probe.gatherCandidates (estimateOf (3, c.normal), estimateOf (3, c.inverted), 1.0);
        probe.decidePolarity (c.acquired);
        EXPECT_EQ (probe.polarityDecided(), c.decided) << c.inverted << " " << c.votes;
        EXPECT_EQ (probe.detectedPolarity(), c.polarity) << c.inverted << " " << c.votes;
        EXPECT_EQ (probe.gainFadePosition() == 0, c.polarity < 0); // heading for -1
    }
}

TEST (EstimateUpdate, anInvertedVerdictAfterALockRelocksOnTheInvertedListWithoutACrossfade)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    StreamingAlignerProbe probe { aligner };
    probe.gatherCandidates (estimateOf (12, 0.40), estimateOf (-20, 0.36), 1.0);
    probe.tryLock (true);
    ASSERT_TRUE (probe.locked());
    EXPECT_EQ (aligner.latestEstimate().delaySamples, 12);

    for (int v = 0; v < 4; ++v)
        probe.gatherCandidates (estimateOf (12, 0.36), estimateOf (-20, 0.9), 1.0);
    probe.decidePolarity (true);
    EXPECT_EQ (probe.detectedPolarity(), -1);
    EXPECT_FALSE (probe.locked());
    EXPECT_FALSE (probe.hasEstimate());
    EXPECT_EQ (aligner.latestEstimate().delaySamples, 12); // until the next publication

    probe.tryLock (true);
    EXPECT_TRUE (probe.locked());
    const auto e = aligner.latestEstimate();
    EXPECT_EQ (e.delaySamples, -20);
    EXPECT_EQ (e.polarity, -1);
    EXPECT_EQ (probe.currentDelay(), -20.0); // a first publication moves the output at once
    EXPECT_EQ (probe.delayFadePosition(), probe.fadeSamples());
}

TEST (EstimateUpdate, theMedianLockTakesTheWeightedMedianDelayAndItsRefinedMean)
{
    auto settings = Veskar::musicAlignerSettings;
    settings.minCandidates = 2;
    struct Case
    {
        std::vector<DelayCandidate> candidates;
        int delay;
        double refined, score;
    };
    const std::vector<Case> cases {
        { { { 9, 9.0, 0.5, 1.0 }, { 3, 3.0, 0.5, 1.0 }, { 5, 5.0, 0.5, 1.0 } }, 5, 5.0, 0.5 },
        // The running sum reaches exactly half at the first entry.
        { { { 5, 5.0, 0.5, 1.0 }, { 3, 3.0, 0.5, 1.0 } }, 3, 3.0, 0.5 },
        { { { 7, 7.2, 0.5, 1.0 }, { 7, 6.9, 0.5, 1.0 }, { 8, 8.0, 0.6, 1.0 } }, 7, 7.05, (0.5 + 0.5 + 0.6) / 3.0 },
        // Weight moves the median to the loud candidate.
        { { { -4, -4.1, 0.9, 3.0 }, { 2, 2.0, 0.9, 0.5 }, { 6, 6.0, 0.9, 0.5 } }, -4, -4.1, 0.9 },
    };
    for (const auto& c : cases)
    {
        StreamingAligner aligner (rate, settings);
        StreamingAlignerProbe probe { aligner };
        probe.normalCandidates() = c.candidates;
        probe.tryLock (true);
        const auto e = aligner.latestEstimate();
        EXPECT_EQ (e.delaySamples, c.delay);
        EXPECT_NEAR (e.refinedDelaySamples, c.refined, 1e-12) << c.delay;
        EXPECT_DOUBLE_EQ (e.correlation, c.score) << c.delay;
        EXPECT_EQ (probe.normalCandidates().front().delaySamples, c.candidates.front().delaySamples); // the list is not sorted
    }
}

TEST (EstimateUpdate, theStrongestLockTakesTheEarliestOfEqualCandidatesAndTheIntegerDelay)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    StreamingAlignerProbe probe { aligner };
    probe.normalCandidates() = { { 4, 4.3, 0.8, 1.0 }, { 6, 6.0, 0.8, 1.0 }, { 5, 5.0, 0.7, 1.0 } };
    probe.tryLock (true);
    const auto e = aligner.latestEstimate();
    EXPECT_EQ (e.delaySamples, 4);
    EXPECT_EQ (e.refinedDelaySamples, 4.0); // refined only with a held lock
    EXPECT_DOUBLE_EQ (e.correlation, (0.8 + 0.8 + 0.7) / 3.0);
    EXPECT_EQ (probe.lockedDelay(), 4);
}

TEST (EstimateUpdate, noLockWithoutAcquisitionEnoughCandidatesOrAPassingMean)
{
    auto settings = Veskar::musicAlignerSettings;
    settings.minCandidates = 3;
    settings.minCorrelation = 0.35;
    const DelayCandidate atThreshold { 7, 7.0, 0.35, 1.0 };

    StreamingAligner aligner (rate, settings);
    StreamingAlignerProbe probe { aligner };
    probe.normalCandidates().assign (2, atThreshold);
    probe.tryLock (true);
    EXPECT_FALSE (probe.locked());
    probe.normalCandidates().assign (3, atThreshold);
    probe.tryLock (false);
    EXPECT_FALSE (probe.locked());

    // Three scores of exactly 0.35 average to just below 0.35 in double precision: no lock is
    // taken, so the aligner never sits locked with nothing published.
    probe.tryLock (true);
    EXPECT_FALSE (probe.locked());
    EXPECT_EQ (aligner.latestEstimate().correlation, 0.0);

    probe.normalCandidates().push_back ({ 7, 7.0, 0.5, 1.0 });
    probe.tryLock (true);
    EXPECT_TRUE (probe.locked());
    EXPECT_EQ (aligner.latestEstimate().delaySamples, 7);
}

TEST (EstimateUpdate, laterPublicationsAreStepLimitedSmoothedAndCrossfaded)
{
    struct Case
    {
        bool curveTracking;
        double smoothing;
        double published;     // refined delay handed to the publication
        bool publishes;
        double latestRefined; // what latest then says
        double target;        // where the output heads
    };
    // Locked at 100; one step is 48 samples at 48 kHz.
    for (const auto& c : { Case { true, 1.0, 200.0, true, 148.0, 148.0 },
                           Case { true, 1.0, 52.0, true, 52.0, 52.0 },   // exactly one step passes
                           Case { false, 1.0, 200.0, false, 100.0, 100.0 },
                           Case { false, 1.0, 130.4, true, 130.4, 130.4 },
                           Case { true, 0.5, 130.0, true, 130.0, 115.0 },
                           Case { true, 5.0, 130.0, true, 130.0, 130.0 },  // smoothing clamped to 1
                           Case { true, 1.0, 100.005, true, 100.005, 100.0 } }) // too small to move
    {
        auto settings = Veskar::dialogueAlignerSettings;
        settings.curveTracking = c.curveTracking;
        settings.smoothing = c.smoothing;
        StreamingAligner aligner (rate, settings);
        StreamingAlignerProbe probe { aligner };
        probe.lockAt (100.0);
        probe.publish (static_cast<int> (c.published), c.published, 0.8, +1);

        const auto e = aligner.latestEstimate();
        EXPECT_DOUBLE_EQ (e.refinedDelaySamples, c.latestRefined) << c.published;
        EXPECT_EQ (e.delaySamples, static_cast<int> (std::lround (c.latestRefined)));
        EXPECT_EQ (e.correlation, c.publishes ? 0.8 : 1.0);
        EXPECT_DOUBLE_EQ (probe.fadeToDelay(), c.target);
        EXPECT_EQ (probe.delayFadePosition() == 0, c.target != 100.0);
        EXPECT_EQ (probe.lockedDelay(), 100);
    }
}

// End to end with the two settings constants at 48 kHz. Each run is a few seconds of audio
// through the full-size search, so one run per mode covers a sign, a polarity and a delay kind.

TEST (EstimateUpdate, dialogueLocksAtItsFirstChanceOnALateTargetAndLinesItUp)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    const auto boom = TestSignals::whiteNoise (100800, 31);
    const auto lav = TestSignals::shifted (boom, 37);
    std::vector<float> out;
    // 34th update: 12000 + 33 x 2400 samples, the first at which 1625 ms of acquisition passed.
    EXPECT_EQ (firstPublicationTime (aligner, boom, lav, 2400, &out), 91200);

    const auto e = aligner.latestEstimate();
    EXPECT_EQ (e.delaySamples, 37);
    EXPECT_GT (e.correlation, 0.99);
    EXPECT_EQ (e.polarity, +1);
    EXPECT_EQ (e.refinedDelaySamples, 37.0);
    // From the publication on, the output is the reference delayed by the latency.
    for (std::size_t j = 91199; j < out.size(); ++j)
        ASSERT_EQ (out[j], boom[j - 6000]) << j;
}

TEST (EstimateUpdate, dialogueLocksOnAnEarlyInvertedTargetAndRefinesItsFraction)
{
    StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    const auto boom = TestSignals::smoothNoise (105600, 32);
    const auto lav = TestSignals::inverted (TestSignals::delayed (boom, -12.3));
    std::vector<float> out;
    EXPECT_EQ (firstPublicationTime (aligner, boom, lav, 2400, &out), 91200);

    // The lock publishes the strongest integer delay; tracking then refines it.
    const auto e = aligner.latestEstimate();
    EXPECT_EQ (e.delaySamples, -12);
    EXPECT_EQ (e.polarity, -1);
    EXPECT_NEAR (e.refinedDelaySamples, -12.3, 0.05);
    EXPECT_GT (e.correlation, 0.99);
    EXPECT_GT (similarity (out, TestSignals::shifted (boom, 6000), 96000, out.size()), 0.99);
}

TEST (EstimateUpdate, musicLocksOnAnEarlyInvertedTargetAndLinesItUp)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    const auto boom = TestSignals::plucks (91200, rate, 33);
    const auto lav = TestSignals::inverted (TestSignals::shifted (boom, -25));
    std::vector<float> out;
    // Coarse lock at the 15th active update, then 750 ms more of acquisition: the 30th.
    EXPECT_EQ (firstPublicationTime (aligner, boom, lav, 2400, &out), 81600);

    const auto e = aligner.latestEstimate();
    EXPECT_EQ (e.delaySamples, -25);
    EXPECT_EQ (e.polarity, -1);
    EXPECT_NEAR (e.refinedDelaySamples, -25.0, 1e-9);
    EXPECT_GT (e.correlation, 0.9);
    for (std::size_t j = 81600 + 240; j < out.size(); ++j)
        ASSERT_NEAR (out[j], boom[j - 6000], 1e-6) << j;
}

TEST (EstimateUpdate, musicLocksOnALateFractionalTarget)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    const auto boom = TestSignals::smoothed (TestSignals::plucks (91200, rate, 34));
    const auto lav = TestSignals::delayed (boom, 7.6);
    std::vector<float> out;
    EXPECT_EQ (firstPublicationTime (aligner, boom, lav, 2400, &out), 81600);

    const auto e = aligner.latestEstimate();
    EXPECT_EQ (e.delaySamples, 8);
    EXPECT_EQ (e.polarity, +1);
    EXPECT_NEAR (e.refinedDelaySamples, 7.6, 0.1);
    EXPECT_GT (similarity (out, TestSignals::shifted (boom, 6000), 81600, out.size()), 0.99);
}
