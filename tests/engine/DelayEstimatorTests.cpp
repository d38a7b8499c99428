/*
 * Checks the DelayEstimator's visible behaviour on known signals and normalizeForAnalysis on small
 * vectors. The tests cover how invalid arguments are rejected and reported, how maxLag is rounded
 * from the rate and range, and what null, empty and silent inputs return. They also cover the lag,
 * polarity, score and refined delay found for known integer and fractional delays, and the rules
 * for ties, clipped ranges and range ends. Most tests use a 48 kHz rate and 4800-sample windows;
 * the curve tests confirm that correlationCurve gives the same score per lag as the search.
 */
#include "DelayEstimator.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using Veskar::DelayEstimate;
using Veskar::DelayEstimator;

namespace
{
constexpr int rate = 48000;
// 4800 samples at 48 kHz is 100 ms.
constexpr std::size_t windowLength = 4800;

// The result that several tests below expect when no lag in the range wins.
void expectStartValues (const DelayEstimate& e)
{
    EXPECT_EQ (e.delaySamples, 0);
    EXPECT_EQ (e.correlation, 0.0);
    EXPECT_EQ (e.polarity, +1);
    EXPECT_EQ (e.refinedDelaySamples, 0.0);
}

// Returns the invalid_argument message, or an empty string if construction succeeds; any other
// exception type propagates to the test.
std::string constructionError (int sampleRate, double maxDelayMs)
{
    try
    {
        // The temporary is built only for its argument checks and is discarded at once.
        DelayEstimator (sampleRate, maxDelayMs, false);
    }
    catch (const std::invalid_argument& e)
    {
        return e.what();
    }
    return "";
}
} // namespace

TEST (DelayEstimator, rejectsInvalidConstructionWithFixedMessages)
{
    EXPECT_EQ (constructionError (0, 20.0), "sampleRate must be positive");
    EXPECT_EQ (constructionError (-48000, -1.0), "sampleRate must be positive"); // rate is tested first
    // Infinity and NaN get the same message as zero and negative values.
    for (double bad : { 0.0, -1.0, std::nan (""), std::numeric_limits<double>::infinity() })
        EXPECT_EQ (constructionError (rate, bad), "maxDelayMs must be positive") << bad;
    // A range of 1e-9 ms at 1 Hz is accepted even though it rounds to zero lags.
    EXPECT_EQ (constructionError (1, 1e-9), "");
}

TEST (DelayEstimator, maxLagIsTheRoundedRangeAndMayBeZero)
{
    // 48000 × 20 / 1000 = 960.
    EXPECT_EQ (DelayEstimator (rate, 20.0, false).maxDelaySamples(), 960);
    EXPECT_EQ (DelayEstimator (44100, 0.01, false).maxDelaySamples(), 0);    // 0.441
    EXPECT_EQ (DelayEstimator (100, 5.0, false).maxDelaySamples(), 1);       // 0.5 rounds away from zero
}

TEST (DelayEstimator, nullBuffersThrowEvenForZeroSamples)
{
    const DelayEstimator estimator (rate, 20.0, false);
    const float sample = 0.0f;
    // Null pointers are rejected even when the length is zero.
    EXPECT_THROW (estimator.estimateIntegerDelay (nullptr, &sample, 0, 0, -1), std::invalid_argument);
    EXPECT_THROW (estimator.estimateIntegerDelay (&sample, nullptr, 0, 0, -1), std::invalid_argument);
    EXPECT_THROW (estimator.correlationCurve (nullptr, &sample, 0, -5, 5), std::invalid_argument);
    try
    {
        estimator.correlationCurve (&sample, nullptr, 1, 0, 0);
        FAIL();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ (e.what(), "boom and lav buffers must not be null");
    }
}

TEST (DelayEstimator, zeroSamplesGiveStartValuesAndAnEmptyCurve)
{
    const DelayEstimator estimator (rate, 20.0, true);
    const float sample = 1.0f;
    // With zero samples the start values come back even though the range, centre 3 and radius 10,
    // is not empty.
    expectStartValues (estimator.estimateIntegerDelay (&sample, &sample, 0, 3, 10));
    EXPECT_TRUE (estimator.correlationCurve (&sample, &sample, 0, -10, 10).empty());
}

TEST (DelayEstimator, findsKnownIntegerDelaysOnBroadbandNoise)
{
    const DelayEstimator estimator (rate, 20.0, false);
    const auto boom = TestSignals::whiteNoise (windowLength, 1);
    // -960 is the lower end of the range, where refinement does not run, so the exact refined
    // value is checked only for the other delays.
    for (int delay : { 7, -7, 0, 523, -960 })
    {
        const auto lav = TestSignals::shifted (boom, delay);
        const auto e = estimator.estimateIntegerDelay (boom.data(), lav.data(), windowLength, 0, -1);
        EXPECT_EQ (e.delaySamples, delay);
        EXPECT_NEAR (e.correlation, 1.0, 1e-9);
        EXPECT_EQ (e.polarity, +1);
        if (delay > -960)
            EXPECT_EQ (e.refinedDelaySamples, static_cast<double> (delay));
    }
}

TEST (DelayEstimator, refinesFractionalDelaysToATenthOfASample)
{
    const DelayEstimator estimator (rate, 20.0, false);
    const auto boom = TestSignals::smoothNoise (windowLength, 2);
    for (double delay : { 7.3, -12.6, 100.5 - 0.1, 0.2 })
    {
        // 7.3 gives integer lag 7, -12.6 gives -13, 100.5 - 0.1 gives 100.4 and lag 100, and 0.2
        // gives lag 0; the refined delay must come within 1e-9 of the true one.
        const auto lav = TestSignals::delayed (boom, delay);
        const auto e = estimator.estimateIntegerDelay (boom.data(), lav.data(), windowLength, 0, -1);
        EXPECT_EQ (e.delaySamples, static_cast<int> (std::round (delay)));
        EXPECT_NEAR (e.refinedDelaySamples, delay, 1e-9);
        EXPECT_GT (e.correlation, 0.99);
    }
}

TEST (DelayEstimator, polarityIsReportedOnlyWithAbsoluteCorrelation)
{
    const auto boom = TestSignals::whiteNoise (windowLength, 3);
    const auto lav = TestSignals::shifted (boom, 40, -1.0f);

    // In signed mode the inverted copy scores about -1 at lag 40, so some other lag with a score
    // below 0.2 wins and the polarity stays +1.
    const auto signedResult = DelayEstimator (rate, 20.0, false).estimateIntegerDelay (boom.data(), lav.data(), windowLength, 0, -1);
    EXPECT_EQ (signedResult.polarity, +1);
    EXPECT_NE (signedResult.delaySamples, 40);
    EXPECT_LT (signedResult.correlation, 0.2);

    // In absolute mode the magnitude wins at lag 40, and the sign of the score is reported as
    // polarity -1.
    const auto absoluteResult = DelayEstimator (rate, 20.0, true).estimateIntegerDelay (boom.data(), lav.data(), windowLength, 0, -1);
    EXPECT_EQ (absoluteResult.delaySamples, 40);
    EXPECT_EQ (absoluteResult.polarity, -1);
    EXPECT_NEAR (absoluteResult.correlation, 1.0, 1e-9);
    EXPECT_EQ (absoluteResult.refinedDelaySamples, 40.0);
}

TEST (DelayEstimator, equalScoresGoToTheLowerLag)
{
    // One boom impulse, two equal lav impulses 3 and 5 samples later: both lags score 1/sqrt(2).
    std::vector<float> boom (64, 0.0f), lav (64, 0.0f);
    boom[10] = 1.0f;
    lav[13] = lav[15] = 1.0f;
    // 1000 Hz with 8 ms gives 8 lags each way, which holds both tied lags.
    const DelayEstimator estimator (1000, 8.0, false);
    const auto e = estimator.estimateIntegerDelay (boom.data(), lav.data(), boom.size(), 0, -1);
    EXPECT_EQ (e.delaySamples, 3);
    EXPECT_EQ (e.refinedDelaySamples, 3.0);
    EXPECT_NEAR (e.correlation, 1.0 / std::sqrt (2.0), 1e-12);
}

TEST (DelayEstimator, rangeIsClippedAndItsEndsAreNotRefined)
{
    const DelayEstimator estimator (rate, 20.0, false);
    const auto boom = TestSignals::smoothNoise (windowLength, 4);

    // Centre 950, radius 24 searches 926 to 960: 960.4 lands on the upper end, unrefined.
    const auto late = TestSignals::delayed (boom, 960.4);
    // The range 926 to 974 is clipped to 926 to 960.
    const auto atEnd = estimator.estimateIntegerDelay (boom.data(), late.data(), windowLength, 950, 24);
    EXPECT_EQ (atEnd.delaySamples, 960);
    EXPECT_EQ (atEnd.refinedDelaySamples, 960.0);

    // A true delay below the clipped range lands on its lower end, also unrefined.
    const auto early = TestSignals::delayed (boom, 920.3);
    const auto atStart = estimator.estimateIntegerDelay (boom.data(), early.data(), windowLength, 950, 24);
    EXPECT_EQ (atStart.delaySamples, 926);
    EXPECT_EQ (atStart.refinedDelaySamples, 926.0);

    // A centre far outside the range leaves nothing to search.
    expectStartValues (estimator.estimateIntegerDelay (boom.data(), late.data(), windowLength, 5000, 10));
}

TEST (DelayEstimator, withoutAPositiveScoreAtAnInnerLagTheStartValuesStand)
{
    const std::vector<float> silence (256, 0.0f);
    // 48000 Hz with 2 ms gives 96 lags each way, the span of the curve below.
    const DelayEstimator estimator (rate, 2.0, false);
    expectStartValues (estimator.estimateIntegerDelay (silence.data(), silence.data(), silence.size(), 0, -1));
    // On silence every curve entry is exactly zero, not NaN.
    for (double value : estimator.correlationCurve (silence.data(), silence.data(), silence.size(), -96, 96))
        EXPECT_EQ (value, 0.0);

    // An inverted copy has no positive score at lag 0; with lag 0 at both ends of the range, or
    // outside it, the start values stand.
    const auto boom = TestSignals::smoothNoise (256, 5);
    const auto inverted = TestSignals::shifted (boom, 0, -1.0f);
    // The range holds only lag 0, where the score is about -1.
    expectStartValues (estimator.estimateIntegerDelay (boom.data(), inverted.data(), boom.size(), 0, 0));
    // Lag 0 lies outside the range 45 to 55, and silence scores nothing above zero at any lag.
    expectStartValues (estimator.estimateIntegerDelay (silence.data(), silence.data(), silence.size(), 50, 5));
}

TEST (DelayEstimator, refinementAroundLagZeroRunsWhenNoLagScoresAboveZero)
{
    // Lags -1, 0 and 1 score -0.5, 0 and 0, so lag 0 stays at the start value; the refinement's
    // offset 0 leaves out the last pair (it would need the sample after it) and scores 1.
    const std::vector<float> boom { 1.0f, 0.0f, 0.0f, 1.0f };
    const std::vector<float> lav { 1.0f, 0.0f, 0.0f, -2.0f };
    // 1000 Hz with 1 ms gives one lag each way, so only lags -1, 0 and 1 are searched.
    const DelayEstimator estimator (1000, 1.0, false);
    const auto e = estimator.estimateIntegerDelay (boom.data(), lav.data(), boom.size(), 0, -1);
    EXPECT_EQ (e.delaySamples, 0);
    EXPECT_DOUBLE_EQ (e.correlation, 1.0);
    EXPECT_EQ (e.refinedDelaySamples, 0.0);
    EXPECT_EQ (e.polarity, +1);
}

TEST (DelayEstimator, maxLagZeroSearchesLagZeroOnly)
{
    // 48000 × 0.001 / 1000 = 0.048, which rounds to 0.
    const DelayEstimator estimator (rate, 0.001, false);
    ASSERT_EQ (estimator.maxDelaySamples(), 0);
    const auto boom = TestSignals::whiteNoise (512, 6);
    const auto lav = TestSignals::shifted (boom, 3);
    const auto e = estimator.estimateIntegerDelay (boom.data(), lav.data(), boom.size(), 0, -1);
    EXPECT_EQ (e.delaySamples, 0);
    EXPECT_EQ (e.refinedDelaySamples, 0.0);
    // The span -10 to 10 is clipped to lag 0 alone, which leaves one entry.
    EXPECT_EQ (estimator.correlationCurve (boom.data(), lav.data(), boom.size(), -10, 10).size(), 1u);
}

TEST (DelayEstimator, correlationCurveCoversTheClippedSpan)
{
    const DelayEstimator estimator (1000, 10.0, true); // maxLag 10
    const auto boom = TestSignals::whiteNoise (400, 7);
    const auto lav = TestSignals::shifted (boom, -8, -1.0f);

    // The span is clipped to -10 .. -5, so lag -8 sits at index 2.
    const auto curve = estimator.correlationCurve (boom.data(), lav.data(), boom.size(), -20, -5);
    ASSERT_EQ (curve.size(), 6u); // lags -10 .. -5
    EXPECT_NEAR (curve[2], 1.0, 1e-9); // lag -8, magnitude with absoluteCorrelation
    for (std::size_t j = 0; j < curve.size(); ++j)
        if (j != 2)
            EXPECT_LT (curve[j], 0.3);

    // A span wholly above maxLag, and a reversed span (min 3 above max 2), both give an empty
    // curve.
    EXPECT_TRUE (estimator.correlationCurve (boom.data(), lav.data(), boom.size(), 11, 20).empty());
    EXPECT_TRUE (estimator.correlationCurve (boom.data(), lav.data(), boom.size(), 3, 2).empty());

    const DelayEstimator signedEstimator (1000, 10.0, false);
    // In signed mode the same inverted copy gives -1 at lag -8.
    EXPECT_NEAR (signedEstimator.correlationCurve (boom.data(), lav.data(), boom.size(), -8, -8).at (0), -1.0, 1e-9);
}

TEST (DelayEstimator, curveAndSearchAgreeOnEveryLag)
{
    const DelayEstimator estimator (1000, 10.0, false);
    const auto boom = TestSignals::whiteNoise (300, 8);
    const auto lav = TestSignals::shifted (boom, 4);
    const auto curve = estimator.correlationCurve (boom.data(), lav.data(), boom.size(), -10, 10);
    ASSERT_EQ (curve.size(), 21u);
    for (int lag = -10; lag <= 10; ++lag)
    {
        // A radius-0 search covers only the lag at its centre. Its score equals the curve entry
        // floored at zero, because only positive scores replace the start value of 0.
        const auto e = estimator.estimateIntegerDelay (boom.data(), lav.data(), boom.size(), lag, 0);
        EXPECT_EQ (e.correlation, std::max (0.0, curve[static_cast<std::size_t> (lag + 10)])) << lag;
    }
}

TEST (NormalizeForAnalysis, scalesThePeakToOneAndKeepsSilence)
{
    // The peak magnitude 2 sets the scale to 0.5. Below, an all-zero input is returned unchanged,
    // an empty input stays empty, and a peak of 0.25 is scaled up to 1.
    EXPECT_EQ (Veskar::normalizeForAnalysis ({ 0.5f, -2.0f, 1.0f }), (std::vector<float> { 0.25f, -1.0f, 0.5f }));
    EXPECT_EQ (Veskar::normalizeForAnalysis ({ 0.0f, 0.0f }), (std::vector<float> { 0.0f, 0.0f }));
    EXPECT_TRUE (Veskar::normalizeForAnalysis ({}).empty());
    EXPECT_EQ (Veskar::normalizeForAnalysis ({ 0.25f, 0.125f }), (std::vector<float> { 1.0f, 0.5f }));
}
