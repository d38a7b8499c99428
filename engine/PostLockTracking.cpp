// After the lock: hold the estimate, track it along the correlation curve, or re-search it
// locally around the locked delay.

#include "StreamingAligner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Veskar
{

void StreamingAligner::trackAfterLock (DelayEstimator::RefinementSums& windowSums)
{
    if (settings.holdAfterLock)
        return;

    const float* target = detectedPolarity < 0 ? invertedLavWindow.data() : lavWindow.data();
    if (settings.curveTracking)
        trackAlongCurve (target, windowSums);
    else
        researchAroundLock (target, windowSums);
}

// Every lock publishes at once, so `lockedDelay` always holds a published delay to centre on.
void StreamingAligner::trackAlongCurve (const float* target, DelayEstimator::RefinementSums& windowSums)
{
    const auto length = static_cast<std::size_t> (windowSamples);
    const int curveRadius = std::max (toSamples (settings.curveRadiusMs), 1);
    const int transitionRadius = std::max (toSamples (settings.transitionRadiusMs), 1);

    if (! trackingCurveReady)
    {
        // The span stays fixed until the next lock.
        trackingCurveStart = std::max (lockedDelay - curveRadius, -maxDelaySamples);
        const int lastLag = std::min (lockedDelay + curveRadius, maxDelaySamples);
        trackingScores.assign (static_cast<std::size_t> (lastLag - trackingCurveStart + 1), 0.0);
        trackingCurveReady = true;
    }

    const int n = static_cast<int> (trackingScores.size());
    estimator->correlationCurve (boomWindow.data(), target, length, trackingCurveStart, trackingCurveStart + n - 1, trackingCurve);
    if (trackingCurve.size() != trackingScores.size())
        return; // the estimator's own range is narrower than the span

    // Each lag takes the best previous score within the transition radius, less the cost of
    // the move, plus its own correlation now.
    nextTrackingScores.resize (trackingScores.size());
    for (int j = 0; j < n; ++j)
    {
        double best = -1e30;
        for (int k = std::max (j - transitionRadius, 0); k <= std::min (j + transitionRadius, n - 1); ++k)
        {
            const double v = trackingScores[static_cast<std::size_t> (k)] - static_cast<double> (std::abs (k - j)) * settings.transitionPenalty;
            if (v > best)
                best = v;
        }
        nextTrackingScores[static_cast<std::size_t> (j)] = best + trackingCurve[static_cast<std::size_t> (j)];
    }

    // Normalise so the best lag scores 0; the lowest lag wins a tie.
    std::size_t bestIndex = 0;
    for (std::size_t j = 1; j < nextTrackingScores.size(); ++j)
        if (nextTrackingScores[j] > nextTrackingScores[bestIndex])
            bestIndex = j;
    const double bestScore = nextTrackingScores[bestIndex];
    for (auto& score : nextTrackingScores)
        score -= bestScore;
    std::swap (trackingScores, nextTrackingScores);

    const int delay = trackingCurveStart + static_cast<int> (bestIndex);
    double score = trackingCurve[bestIndex];
    double refinedDelay = delay;
    if (settings.fractionalDelay)
    {
        const auto e = estimator->estimateIntegerDelay (boomWindow.data(), target, length, delay, 1, &windowSums);
        if (std::abs (e.delaySamples - delay) <= 1)
        {
            refinedDelay = e.refinedDelaySamples;
            if (e.correlation > score)
                score = e.correlation;
        }
    }

    if (settings.minCorrelation > score)
        return;
    publish (delay, refinedDelay, score, detectedPolarity);
}

void StreamingAligner::researchAroundLock (const float* target, DelayEstimator::RefinementSums& windowSums)
{
    const int radius = std::max (toSamples (settings.trackRadiusMs), 1);
    const auto e = estimator->estimateIntegerDelay (boomWindow.data(), target, static_cast<std::size_t> (windowSamples),
                                                    lockedDelay, radius, &windowSums);
    if (settings.minCorrelation > e.correlation)
        return;
    // The search ran on the window of the detected polarity, so that is the polarity measured.
    publish (e.delaySamples, e.refinedDelaySamples, e.correlation, detectedPolarity);
}

} // namespace Veskar
