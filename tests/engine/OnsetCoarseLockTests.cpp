// Onset evidence, the coarse lock and its failure rules, and the music setting end to end.

#include "AlignerTestSupport.h"
#include "StreamingAlignerProbe.h"
#include "support/ReferenceOnsetEvidence.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using namespace AlignerTest;
using Veskar::StreamingAligner;
using Veskar::StreamingAlignerProbe;

namespace
{
constexpr std::size_t hop = 2400;
// Evidence entries are four samples apart, and entry k stands for a coarse delay of (k - 240) * 4
// samples, so this entry is delay 0. A 100-sample delay lands 25 entries later, at 265.
constexpr std::size_t zeroDelayEntry = 240; // 960 / 4 at 48 kHz

/** One frame of onset evidence from the given raw windows. */
void addFrame (StreamingAlignerProbe& probe, const std::vector<float>& boom, const std::vector<float>& lav)
{
    // The raw windows are written through the probe before accumulateOnsetEvidence reads them.
    // Each call adds to the running evidence, and it raises onsetFrames only when the frame passes
    // the onset gates.
    probe.boomRaw() = boom;
    probe.lavRaw() = lav;
    probe.accumulateOnsetEvidence();
}

// Returns the index of the first maximum. std::max_element keeps the earliest of equal values, so
// ties report the lower entry; an empty vector yields 0.
std::size_t largestEntry (const std::vector<double>& evidence)
{
    return static_cast<std::size_t> (std::max_element (evidence.begin(), evidence.end()) - evidence.begin());
}
} // namespace

// At 48 kHz the 12000-sample window gives 12000 / 4 + 1 = 3001 envelope entries. The first 240 of
// them cover 960 samples, which is 20 ms, and must stay zero although the noise is loud from
// sample 0. Entry 3000 lies one step past the window.
TEST (OnsetCoarseLock, envelopesStayZeroForTheirFirstTwentyMillisecondsAndPastTheWindow)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    StreamingAlignerProbe probe { aligner };
    const auto material = TestSignals::whiteNoise (12000, 61, 0.8f); // loud from the first sample
    addFrame (probe, material, material);
    const auto& envelope = probe.boomOnsetEnvelope();
    ASSERT_EQ (envelope.size(), 3001u);
    for (std::size_t k = 0; k < 240; ++k)
        ASSERT_EQ (envelope[k], 0.0f) << k;
    EXPECT_EQ (envelope[3000], 0.0f);

    // At 44.1 kHz the 11025-sample window gives 11025 / 4 + 1 = 2757 entries with integer
    // division. The 441 evidence entries are 2 * 220 + 1 lags centred on zero. Both sizes hold
    // from construction, before any frame is added.
    StreamingAligner at44k (44100, Veskar::musicAlignerSettings); // window 11025: every entry computed
    StreamingAlignerProbe probe44k { at44k };
    ASSERT_EQ (probe44k.boomOnsetEnvelope().size(), 2757u);
    EXPECT_EQ (probe44k.onsetCorrelation().size(), 441u);
}

TEST (OnsetCoarseLock, evidencePeaksAtTheCoarseDelayOfTheTarget)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    StreamingAlignerProbe probe { aligner };
    const auto boom = TestSignals::plucks (12000, rate, 62);

    // Identical windows correlate perfectly, so the normalised evidence is 1 at zero delay and no
    // larger anywhere else.
    addFrame (probe, boom, boom);
    EXPECT_EQ (probe.onsetFrames(), 1);
    EXPECT_NEAR (probe.onsetCorrelation()[zeroDelayEntry], 1.0, 1e-6);
    EXPECT_EQ (largestEntry (probe.onsetCorrelation()), zeroDelayEntry);

    // Clearing the evidence does not reset onsetFrames, so the second frame is checked on its own.
    // A 100-sample delay of the target moves the peak 100 / 4 = 25 entries up.
    std::fill (probe.onsetCorrelation().begin(), probe.onsetCorrelation().end(), 0.0);
    addFrame (probe, boom, TestSignals::shifted (boom, 100));
    EXPECT_EQ (probe.onsetFrames(), 2);
    EXPECT_EQ (largestEntry (probe.onsetCorrelation()), zeroDelayEntry + 25);
}

// Every frame's envelopes are the plain walk's, and every counted frame adds the plain loops'
// lag sums of the floored envelopes over their norm, to the last bit: at every rate, for every
// kind of material and for delays at and past the edge of the range.
TEST (OnsetCoarseLock, envelopesAndEvidenceEqualThePlainLoopsBitForBit)
{
    // Each kind of signal takes a different path through the envelope and gate code. Silence must
    // count no frame, nonFinite puts a NaN and infinities into the windows, and wideRange mixes
    // levels so far apart that the sums round.
    enum class Material { plucks, clicks, speech, noise, silence, nonFinite, wideRange };
    struct Case
    {
        const char* name;
        int rate;
        Material material;
        int delay;         // of the target, in samples
        bool countsFrames; // whether any frame passes the gates
    };
    // Delays of 960 and -960 at 48 kHz sit on the two ends of the coarse range, and 1930 at 96 kHz
    // lies past its end.
    const Case cases[] = { { "plucks, 44.1 kHz", 44100, Material::plucks, 100, true },
                           { "plucks, 48 kHz", 48000, Material::plucks, -333, true },
                           { "plucks, 96 kHz", 96000, Material::plucks, 1001, true },
                           { "clicks, 48 kHz, latest coarse delay", 48000, Material::clicks, 960, true },
                           { "clicks, 48 kHz, earliest coarse delay", 48000, Material::clicks, -960, true },
                           { "clicks, 96 kHz, past the range", 96000, Material::clicks, 1930, true },
                           { "speech-like bursts, 44.1 kHz", 44100, Material::speech, -7, true },
                           { "speech-like bursts, 96 kHz", 96000, Material::speech, 250, true },
                           { "noise, 48 kHz", 48000, Material::noise, 0, true },
                           { "silence, 48 kHz", 48000, Material::silence, 0, false },
                           { "plucks with a NaN and infinities, 48 kHz", 48000, Material::nonFinite, 40, true },
                           { "a steady level over a faint noise 40 binades down: the running sums round", 48000, Material::wideRange, -64, true } };
    // Compares every entry as the bit pattern of its double value. Float and double vectors
    // therefore compare alike, a NaN matches only the same NaN, and +0 differs from -0. The loop
    // runs over plain's length, and the message names the first entry that differs.
    const auto sameBits = [] (const auto& fast, const auto& plain)
    {
        for (std::size_t k = 0; k < plain.size(); ++k)
            if (std::bit_cast<std::uint64_t> (static_cast<double> (fast[k])) != std::bit_cast<std::uint64_t> (static_cast<double> (plain[k])))
                return ::testing::AssertionFailure() << "entry " << k << ": " << fast[k] << " vs " << plain[k];
        return ::testing::AssertionSuccess();
    };
    // Zeros every entry below half the peak; for example, a peak of 0.8 clears all entries under
    // 0.4. The peak is clamped at 0, so an all-zero envelope is left as it is.
    const auto floorBelowHalfPeak = [] (std::vector<float>& envelope)
    {
        const float half = 0.5f * std::max (*std::max_element (envelope.begin(), envelope.end()), 0.0f);
        std::replace_if (envelope.begin(), envelope.end(), [half] (float e) { return e < half; }, 0.0f);
    };

    for (const auto& c : cases)
    {
        StreamingAligner aligner (c.rate, Veskar::musicAlignerSettings);
        StreamingAlignerProbe probe { aligner };
        // Frames one window long start every half window across six windows, so each case runs 11
        // frames, starting at 0, 0.5, ... 5 windows.
        const auto window = static_cast<std::size_t> (probe.windowSamples());
        const auto length = 6 * window;
        // Clicks are plucks with a 2 ms decay. nonFinite and wideRange start from plain plucks,
        // and wideRange replaces them next.
        auto boom = c.material == Material::clicks   ? TestSignals::plucks (length, c.rate, 82, 0.002)
                  : c.material == Material::speech   ? TestSignals::speechLikeBursts (length, c.rate, 83)
                  : c.material == Material::noise    ? TestSignals::whiteNoise (length, 84)
                  : c.material == Material::silence  ? std::vector<float> (length, 0.0f)
                                                     : TestSignals::plucks (length, c.rate, 81);
        if (c.material == Material::wideRange)
        {
            // Even samples keep the ±1 from randomSigns, while odd samples become noise scaled by
            // 2^-40. Sums over a window therefore add terms some 40 powers of two apart, and these
            // must round the same way as the plain loops.
            const auto faint = TestSignals::whiteNoise (length, 86, 1.0f);
            boom = TestSignals::randomSigns (length, 87);
            for (std::size_t i = 1; i < length; i += 2)
                boom[i] = std::ldexp (faint[i], -40);
        }
        if (c.material == Material::nonFinite)
        {
            // The NaN lies only in the first frame, because window / 3 comes before the second
            // frame starts at half a window. The infinities at 2 and 4 windows each fall in two
            // overlapping frames.
            boom[window / 3] = std::numeric_limits<float>::quiet_NaN();
            boom[2 * window] = std::numeric_limits<float>::infinity();
            boom[4 * window] = -std::numeric_limits<float>::infinity();
        }
        // The noise case gets an independent lav, so nothing correlates. Every other case pairs
        // the boom with a shifted copy of itself.
        const auto lav = c.material == Material::noise ? TestSignals::whiteNoise (length, 85) : TestSignals::shifted (boom, c.delay);

        // Parameters for the reference code: envelope stretches of rate / 100 samples (10 ms, or
        // 480 samples at 48 kHz), a lag range of maxDelaySamples / 4 envelope entries, and the
        // probe's own envelope length.
        const int stretch = c.rate / 100;
        const int maxLag = probe.maxDelaySamples() / 4;
        const auto entries = probe.boomOnsetEnvelope().size();
        // Expected evidence starts from zero, like a fresh aligner's, and gains one term per
        // counted frame.
        std::vector<double> expected (probe.onsetCorrelation().size(), 0.0);
        for (std::size_t start = 0; start + window <= length; start += window / 2)
        {
            const auto at = [start] (const std::vector<float>& x, std::size_t offset) { return x.begin() + static_cast<std::ptrdiff_t> (start + offset); };
            const std::vector<float> boomWindow (at (boom, 0), at (boom, window)), lavWindow (at (lav, 0), at (lav, window));
            // The reference envelopes are computed unfloored. The aligner keeps floored envelopes
            // only for counted frames, which is why flooring happens inside the counted branch
            // before the three comparisons.
            auto boomEnvelope = Reference::onsetEnvelope (boomWindow, stretch, entries);
            auto lavEnvelope = Reference::onsetEnvelope (lavWindow, stretch, entries);

            // Whether a frame counts is read from the probe rather than recomputed. This test
            // therefore checks the arithmetic of counted frames, not the gates themselves.
            const auto framesBefore = probe.onsetFrames();
            addFrame (probe, boomWindow, lavWindow);
            if (probe.onsetFrames() > framesBefore)
            {
                floorBelowHalfPeak (boomEnvelope);
                floorBelowHalfPeak (lavEnvelope);
                // Energies are summed in double, in index order, and the norm takes one square
                // root of their product. Bit-for-bit equality depends on this exact order of
                // operations. Identical envelopes give a lag-0 term of about 1.
                double boomSquares = 0.0, lavSquares = 0.0;
                for (std::size_t i = 0; i < entries; ++i)
                {
                    boomSquares += static_cast<double> (boomEnvelope[i]) * boomEnvelope[i];
                    lavSquares += static_cast<double> (lavEnvelope[i]) * lavEnvelope[i];
                }
                const double norm = std::sqrt (boomSquares * lavSquares);
                // Each lag sum is divided by the norm and added to the running expected evidence,
                // just as one counted frame adds to the aligner's.
                const auto sums = Reference::envelopeLagSums (boomEnvelope, lavEnvelope, maxLag);
                for (std::size_t k = 0; k < expected.size(); ++k)
                    expected[k] += sums[k] / norm;
            }
            // These checks run after every frame, counted or not. An uncounted frame must
            // therefore leave the evidence unchanged, and its envelopes must equal the unfloored
            // reference.
            ASSERT_TRUE (sameBits (probe.boomOnsetEnvelope(), boomEnvelope)) << c.name << ", boom, frame at " << start;
            ASSERT_TRUE (sameBits (probe.lavOnsetEnvelope(), lavEnvelope)) << c.name << ", lav, frame at " << start;
            ASSERT_TRUE (sameBits (probe.onsetCorrelation(), expected)) << c.name << ", evidence, frame at " << start;
        }
        // Of the 11 frames, at least one must count exactly when the case expects it; only silence
        // expects none.
        EXPECT_EQ (probe.onsetFrames() > 0, c.countsFrames) << c.name;
    }
}

TEST (OnsetCoarseLock, framesWithoutAClearOnsetAreNotCounted)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    StreamingAlignerProbe probe { aligner };
    // Random ±1 signs keep a constant level and so contain no onset. The plucks do contain onsets,
    // but paired with a silent window on either side they must still not count.
    const auto steady = TestSignals::randomSigns (12000, 63);
    const auto transient = TestSignals::plucks (12000, rate, 64);
    addFrame (probe, steady, steady);                                // a level that never rises
    addFrame (probe, transient, std::vector<float> (12000, 0.0f));  // a silent target
    addFrame (probe, std::vector<float> (12000, 0.0f), transient);  // a silent reference
    EXPECT_EQ (probe.onsetFrames(), 0);
    // Uncounted frames add nothing, so every entry stays at the zero it started from.
    for (double e : probe.onsetCorrelation())
        EXPECT_EQ (e, 0.0);

    auto shortWindow = Veskar::musicAlignerSettings;
    shortWindow.windowMs = 20.0; // two 10 ms stretches: the envelopes are all zero
    StreamingAligner tiny (rate, shortWindow);
    StreamingAlignerProbe tinyProbe { tiny };
    // The click at sample 900 still falls inside the first 20 ms, which every envelope holds at
    // zero, so the frame cannot count.
    const std::vector<float> click (960, 0.0f);
    auto clicked = click;
    clicked[900] = 1.0f;
    addFrame (tinyProbe, clicked, clicked);
    EXPECT_EQ (tinyProbe.onsetFrames(), 0);
}

// Locking needs acquisition, at least three counted frames, and a peak, taken by magnitude,
// strictly above 1.5 times the mean. Against 479.5 elsewhere, a peak of 900 gives a mean of 231060
// / 481 ≈ 480.4 and a bar of about 720.6, so it locks; a peak of 720 only equals its bar and
// fails.
TEST (OnsetCoarseLock, theCoarseTestNeedsThreeFramesAndAPeakAboveOneAndAHalfTimesTheMean)
{
    struct Case
    {
        const char* name;
        int frames;
        bool acquired;
        double peak;      // at entry 300 (coarse delay 240)
        double elsewhere; // every other entry
        bool locks, fails;
    };
    // 481 entries: a peak of 720 over 479.5 elsewhere is exactly 1.5 x the mean of 480.
    for (const auto& c : { Case { "clear peak", 3, true, 900.0, 479.5, true, false },
                           Case { "negative peak counts by magnitude", 3, true, -900.0, 479.5, true, false },
                           Case { "exactly 1.5 x mean", 3, true, 720.0, 479.5, false, true },
                           Case { "two frames", 2, true, 900.0, 479.5, false, true },
                           Case { "no evidence", 3, true, 0.0, 0.0, false, true },
                           Case { "not acquired", 3, false, 900.0, 479.5, false, false } })
    {
        StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
        StreamingAlignerProbe probe { aligner };
        // The state is written directly: the frame count, a flat evidence of 481 entries, and one
        // peak at entry 300, which is (300 - 240) * 4 = 240 samples.
        probe.onsetFrames() = c.frames;
        probe.onsetCorrelation().assign (481, c.elsewhere);
        probe.onsetCorrelation()[300] = c.peak;
        // An update that is acquired but does not lock marks the search failed. An update that is
        // not acquired changes neither flag.
        probe.tryLockCoarseDelay (c.acquired);
        EXPECT_EQ (probe.coarseLocked(), c.locks) << c.name;
        EXPECT_EQ (probe.onsetSearchFailed(), c.fails) << c.name;
        if (c.locks)
            EXPECT_EQ (probe.coarseDelay(), 240) << c.name;
    }
}

// Entries 100 and 200 tie at 5.0, far above 1.5 times the mean of 10 / 481. The lower entry wins,
// giving (100 - 240) * 4 = -560 samples.
TEST (OnsetCoarseLock, equalEvidenceLocksTheLowerLag)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    StreamingAlignerProbe probe { aligner };
    probe.onsetFrames() = 3;
    probe.onsetCorrelation()[100] = probe.onsetCorrelation()[200] = 5.0;
    probe.tryLockCoarseDelay (true);
    EXPECT_EQ (probe.coarseDelay(), (100 - 240) * 4);
}

TEST (OnsetCoarseLock, twelveEmptyAcquiredUpdatesAbandonTheCoarseLock)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    StreamingAlignerProbe probe { aligner };
    // The lock is forced on, and the only candidate goes into the inverted list. The lock does not
    // consult that list while polarity is +1, so every acquired update finds its lock list empty.
    probe.coarseLocked() = true;
    probe.invertedCandidates() = { { 3, 3.0, 0.5, 1.0 } }; // not the lock list while polarity is +1

    // Eleven acquired updates with an empty lock list build a streak of 11. The unacquired update
    // after them neither adds to the streak nor resets it.
    for (int update = 1; update <= 11; ++update)
        probe.tryLock (true);
    probe.tryLock (false); // not acquired: the streak stands
    EXPECT_TRUE (probe.coarseLocked());
    EXPECT_EQ (probe.emptyLockStreak(), 11);

    // The twelfth acquired empty update abandons the coarse lock. It also marks the onset search
    // failed, clears the inverted candidates and zeroes the streak.
    probe.tryLock (true);
    EXPECT_FALSE (probe.coarseLocked());
    EXPECT_TRUE (probe.onsetSearchFailed());
    EXPECT_TRUE (probe.invertedCandidates().empty());
    EXPECT_EQ (probe.emptyLockStreak(), 0);

    // A candidate in the lock list ends a streak.
    probe.coarseLocked() = true;
    // After relocking, one empty update starts a new streak. The normal candidate on the next
    // update brings the streak back to 0.
    probe.tryLock (true);
    probe.normalCandidates() = { { 3, 3.0, 0.1, 1.0 } };
    probe.tryLock (true);
    EXPECT_EQ (probe.emptyLockStreak(), 0);
}

// End to end at 48 kHz with the music settings: one run per kind of transient material.
TEST (OnsetCoarseLock, transientMaterialLocksCoarselyOnTheGridThenFinelyOnTheDelay)
{
    struct Case
    {
        const char* name;
        double decaySeconds;
        int delay;
    };
    for (const auto& c : { Case { "clicks", 0.002, 301 }, Case { "plucks", 0.03, -150 }, Case { "drums", 0.08, 7 } })
    {
        StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
        StreamingAlignerProbe probe { aligner };
        const auto boom = TestSignals::plucks (81600, rate, 65, c.decaySeconds);
        std::vector<float> out;
        EXPECT_EQ (firstPublicationTime (aligner, boom, TestSignals::shifted (boom, c.delay), hop, &out), 81600) << c.name;
        EXPECT_TRUE (probe.coarseLocked()) << c.name;
        EXPECT_LT (std::abs (probe.coarseDelay() - c.delay), 4) << c.name;
        EXPECT_EQ (aligner.latestEstimate().delaySamples, c.delay) << c.name;
    }
}

TEST (OnsetCoarseLock, theCoarseLockUpdateIsStillAcquiredAndCanLockAtOnce)
{
    auto settings = Veskar::musicAlignerSettings;
    // Requiring only one candidate and one polarity vote lets the very update that takes the
    // coarse lock also publish. 45600 samples is 19 hops.
    settings.minCandidates = 1;
    settings.minPolarityVotes = 1;
    StreamingAligner aligner (rate, settings);
    const auto boom = TestSignals::plucks (48000, rate, 66);
    // The 15th active update: 750 ms of active hops.
    EXPECT_EQ (firstPublicationTime (aligner, boom, TestSignals::shifted (boom, -60), hop), 45600);
    EXPECT_EQ (aligner.latestEstimate().delaySamples, -60);
}

TEST (OnsetCoarseLock, withoutOnsetsTheWholeRangeIsSearched)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    StreamingAlignerProbe probe { aligner };
    // Random signs carry no onsets, so the coarse lock is given up and the search covers the whole
    // range. The 700-sample delay is published after 55200 samples, which is 23 hops.
    const auto boom = TestSignals::randomSigns (60000, 67);
    // Given up at the 15th update, which already searches; five candidates by the 19th.
    EXPECT_EQ (firstPublicationTime (aligner, boom, TestSignals::shifted (boom, 700), hop), 55200);
    EXPECT_TRUE (probe.onsetSearchFailed());
    EXPECT_EQ (aligner.latestEstimate().delaySamples, 700);
}

TEST (OnsetCoarseLock, musicReArmsAfterHalfASecondOfSilenceAndLocksOnTheNewDelay)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    // The stream is segment A (81600 samples, target at -40), then segment B (24000 samples,
    // target at 60), then 30000 samples of silence (625 ms), then A again with the target at 60.
    const auto material = TestSignals::plucks (81600, rate, 68);
    const auto moved = TestSignals::plucks (24000, rate, 69);
    const std::vector<float> silence (30000, 0.0f);
    const auto boom = TestSignals::concatenated ({ material, moved, silence, material });
    const auto lav = TestSignals::concatenated ({ TestSignals::shifted (material, -40), TestSignals::shifted (moved, 60), silence,
                                                  TestSignals::shifted (material, 60) });

    std::vector<double> published;
    int rearms = 0;
    // The callback runs after each hop. It records the refined delay and counts the hops that
    // raised the rearm flag.
    const auto out = stream (aligner, boom, lav, hop, [&] (std::size_t)
    {
        published.push_back (aligner.latestEstimate().refinedDelaySamples);
        rearms += aligner.consumeRearmFlag() ? 1 : 0;
    });

    EXPECT_EQ (rearms, 1);
    // Locked on A at the end of its material and held while the target moved to B ...
    const std::size_t silenceEnds = (81600 + 24000 + 30000) / hop;
    // 135600 / 2400 is 56 with integer division. The held value is therefore checked from hop 33,
    // the first publication at the end of A, through hop 55, which covers all of B and the
    // silence.
    for (std::size_t h = 81600 / hop - 1; h < silenceEnds; ++h)
        ASSERT_NEAR (published[h], -40.0, 1e-9) << h;
    // ... then, once the silence had re-armed it, locked on B.
    EXPECT_NEAR (published.back(), 60.0, 1e-9);
    EXPECT_GT (similarity (out, TestSignals::shifted (boom, 6000), out.size() - 4800, out.size()), 0.999);
}
