// The per-hop measurement: analysis window, delay searches, candidates, polarity vote, lock and
// publication of the estimate.

#include "StreamingAligner.h"

#include <algorithm>
#include <cmath>

namespace Veskar
{
namespace
{
// Delay at which the running sum of correlation x weight, in ascending delay order, first
// reaches half its total. Sorts `candidates` in place: by delay, equal delays keeping their list
// order, so the summation order (and with it the result) is fixed. Insertion sort because the
// lists are short (maxCandidates) and it is stable without allocating.
int weightedMedianDelay (std::vector<DelayCandidate>& candidates)
{
    if (candidates.empty())
        return 0;

    for (std::size_t i = 1; i < candidates.size(); ++i)
    {
        const auto candidate = candidates[i];
        auto j = i;
        for (; j > 0 && candidate.delaySamples < candidates[j - 1].delaySamples; --j)
            candidates[j] = candidates[j - 1];
        candidates[j] = candidate;
    }

    double total = 0.0;
    for (const auto& c : candidates)
        total += c.correlation * c.weight;
    const double half = total * 0.5;

    double running = 0.0;
    for (const auto& c : candidates)
    {
        running += c.correlation * c.weight;
        if (running >= half)
            return c.delaySamples;
    }
    return candidates.back().delaySamples;
}

// Delay of the candidate with the greatest correlation; the earliest wins a tie.
int strongestCandidateDelay (const std::vector<DelayCandidate>& candidates)
{
    const auto best = std::max_element (candidates.begin(), candidates.end(),
                                        [] (const DelayCandidate& a, const DelayCandidate& b) { return a.correlation < b.correlation; });
    return best->delaySamples;
}

void appendCandidate (std::vector<DelayCandidate>& list, const DelayEstimate& estimate, double weight, int maxCandidates)
{
    list.push_back ({ estimate.delaySamples, estimate.refinedDelaySamples, estimate.correlation, weight });
    if (list.size() > static_cast<std::size_t> (maxCandidates))
        list.erase (list.begin());
}
} // namespace

void StreamingAligner::updateEstimate()
{
    if (totalSamples < windowSamples)
        return;

    const auto levels = readAnalysisWindow();
    const bool active = levels.boomDeviation > settings.activityThreshold && levels.lavDeviation > settings.activityThreshold;
    if (active)
        activeSamples += hopSamples;
    else if (settings.gateOnActivity)
        return;

    weightAnalysisWindow (levels);
    // The tracking after a lock refines again around the lag the search just refined.
    DelayEstimator::RefinementSums windowSums;

    const std::int64_t acquisitionSamples = toSamples (settings.acquisitionMs);
    const bool baseAcquired = settings.gateOnActivity ? activeSamples >= acquisitionSamples
                                                      : totalSamples >= windowSamples + acquisitionSamples;
    const bool acquired = coarseLocked ? activeSamples - coarseLockActiveSamples >= acquisitionSamples : baseAcquired;

    if (polarityDecided && locked)
    {
        trackAfterLock (windowSums);
        return;
    }

    int centre = 0;
    int radius = -1;
    if (settings.useOnsets && ! onsetSearchFailed)
    {
        accumulateOnsetEvidence();
        if (! coarseLocked)
        {
            tryLockCoarseDelay (baseAcquired);
            if (coarseLocked)
                coarseLockActiveSamples = activeSamples;
        }

        if (coarseLocked)
        {
            centre = coarseDelay;
            radius = std::max (toSamples (settings.coarseRadiusMs), 1);
        }
        else if (! onsetSearchFailed)
            return; // no candidates while onset evidence builds up
    }

    const auto length = static_cast<std::size_t> (windowSamples);
    const auto both = estimator->estimateBothPolarities (boomWindow.data(), lavWindow.data(), length, centre, radius, &windowSums);
    const double weight = settings.weightByLevel ? levels.boomDeviation * levels.lavDeviation : 1.0;
    gatherCandidates (both.normal, both.inverted, weight);
    decidePolarity (acquired);

    if (locked)
    {
        trackAfterLock (windowSums);
        return;
    }
    tryLock (acquired);
}

StreamingAligner::WindowLevels StreamingAligner::readAnalysisWindow()
{
    // One division for the first slot; the rest step along and wrap at most once.
    const auto ringSize = boomRing.size();
    auto slot = static_cast<std::size_t> ((totalSamples - windowSamples) % static_cast<std::int64_t> (ringSize));
    double boomSum = 0.0, boomSquares = 0.0, lavSum = 0.0, lavSquares = 0.0;
    for (std::size_t i = 0; i < boomWindow.size(); ++i, slot = slot + 1 == ringSize ? 0 : slot + 1)
    {
        const float b = boomRing[slot];
        const float l = lavRing[slot];
        boomWindow[i] = b;
        lavWindow[i] = l;
        if (settings.useOnsets)
        {
            boomRaw[i] = b;
            lavRaw[i] = l;
        }
        boomSum += b;
        boomSquares += static_cast<double> (b) * b;
        lavSum += l;
        lavSquares += static_cast<double> (l) * l;
    }

    const double n = windowSamples;
    const auto deviation = [n] (double mean, double squares)
    {
        const double variance = squares / n - mean * mean;
        return std::sqrt (variance > 0.0 ? variance : 0.0); // NaN counts as 0
    };
    const double boomMean = boomSum / n;
    const double lavMean = lavSum / n;
    return { boomMean, lavMean, deviation (boomMean, boomSquares), deviation (lavMean, lavSquares) };
}

void StreamingAligner::weightAnalysisWindow (const WindowLevels& levels)
{
    for (std::size_t i = 0; i < boomWindow.size(); ++i)
    {
        boomWindow[i] = static_cast<float> (boomWindow[i] - levels.boomMean) * hannWindow[i];
        lavWindow[i] = static_cast<float> (lavWindow[i] - levels.lavMean) * hannWindow[i];
        invertedLavWindow[i] = -lavWindow[i];
    }
}

void StreamingAligner::gatherCandidates (const DelayEstimate& normal, const DelayEstimate& inverted, double weight)
{
    const double threshold = settings.minCorrelation;
    if (! (std::max (normal.correlation, inverted.correlation) >= threshold))
        return;

    // The vote takes both scores whenever either passes; each list only its own passing ones.
    if (! polarityDecided)
    {
        normalScoreSum += weight * normal.correlation;
        invertedScoreSum += weight * inverted.correlation;
        polarityVotes += 1;
        voteWeightSum += weight;
    }
    if (normal.correlation >= threshold)
        appendCandidate (normalCandidates, normal, weight, settings.maxCandidates);
    if (inverted.correlation >= threshold)
        appendCandidate (invertedCandidates, inverted, weight, settings.maxCandidates);
}

void StreamingAligner::decidePolarity (bool acquired)
{
    if (polarityDecided || ! acquired || polarityVotes < settings.minPolarityVotes || ! (voteWeightSum > 0.0))
        return;

    const bool inverted = settings.autoPolarity
                       && invertedScoreSum / voteWeightSum >= settings.polarityMargin + normalScoreSum / voteWeightSum;
    detectedPolarity = inverted ? -1 : +1;
    polarityDecided = true;
    applyEffectivePolarity();

    if (inverted)
    {
        // A lock taken on the normal list is dropped; the next lock, on the inverted list,
        // publishes as a first estimate.
        hasEstimate = false;
        locked = false;
        trackingCurveReady = false;
        trackingScores.clear();
    }
}

void StreamingAligner::tryLock (bool acquired)
{
    auto& lockList = detectedPolarity < 0 ? invertedCandidates : normalCandidates;

    if (coarseLocked && acquired)
    {
        if (! lockList.empty())
            emptyLockStreak = 0;
        else if (emptyLockStreak++ >= 11)
        {
            // Twelve acquired updates found nothing around the coarse delay: search everything.
            coarseLocked = false;
            onsetSearchFailed = true;
            normalCandidates.clear();
            invertedCandidates.clear();
            emptyLockStreak = 0;
        }
    }

    if (! acquired || lockList.size() < static_cast<std::size_t> (settings.minCandidates))
        return;

    int delay = 0;
    if (settings.pickStrongest)
        delay = strongestCandidateDelay (lockList);
    else
    {
        lockScratch.assign (lockList.begin(), lockList.end());
        delay = weightedMedianDelay (lockScratch);
    }

    double refinedDelay = delay;
    if (settings.fractionalDelay && settings.holdAfterLock)
    {
        double weightSum = 0.0, weightedDelaySum = 0.0;
        for (const auto& c : lockList)
        {
            if (c.delaySamples != delay)
                continue;
            weightSum += c.correlation * c.weight;
            weightedDelaySum += (c.refinedDelaySamples * c.correlation) * c.weight;
        }
        if (weightSum > 0.0)
            refinedDelay = weightedDelaySum / weightSum;
    }

    double scoreSum = 0.0;
    for (const auto& c : lockList)
        scoreSum += c.correlation;
    const double score = scoreSum / static_cast<double> (lockList.size());

    // A lock always publishes: a mean that rounds below the threshold takes no lock.
    if (settings.minCorrelation > score)
        return;

    locked = true;
    publish (delay, refinedDelay, score, detectedPolarity);
}

void StreamingAligner::publish (int delay, double refinedDelay, double score, int polarity)
{
    if (! settings.fractionalDelay)
        refinedDelay = delay;

    if (! hasEstimate)
    {
        // The first estimate since a re-arm moves the output at once.
        lockedDelay = delay;
        currentDelay = fadeFromDelay = fadeToDelay = refinedDelay;
        delayFadePosition = fadeSamples;
        hasEstimate = true;
        latest = { delay, score, polarity, refinedDelay };
        return;
    }

    const double step = static_cast<double> (sampleRate) * settings.maxStepMs / 1000.0;
    if (std::abs (refinedDelay - currentDelay) > step)
    {
        if (! settings.curveTracking)
            return;
        refinedDelay = refinedDelay > currentDelay ? currentDelay + step : currentDelay - step;
    }

    const double smoothing = settings.smoothing >= 0.0 ? std::min (settings.smoothing, 1.0) : 0.0; // NaN: 0
    const double target = (refinedDelay - currentDelay) * smoothing + currentDelay;
    // Compared with the delay the output is heading for (the settled delay when no crossfade
    // runs), so that a publication back to the settled delay still stops a running crossfade.
    if (std::abs (target - fadeToDelay) >= 0.01)
    {
        // Start from the delay the output last read, so an interrupted crossfade never jumps.
        fadeFromDelay = lastReadDelay();
        fadeToDelay = target;
        delayFadePosition = 0;
    }

    latest = { static_cast<int> (std::lround (refinedDelay)), score, polarity, refinedDelay };
}

} // namespace Veskar
