// Construction, lifecycle and controls of the streaming aligner.

#include "StreamingAligner.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace Veskar
{
namespace
{
// Largest sample count a time setting may come to: keeps the ring size (a sum of four counts)
// and every lag bound representable as an int.
constexpr double largestCount = INT_MAX / 8;

// Rounds to the nearest sample; at 48000 Hz, 250 ms gives 12000. A non-finite time stays
// non-finite here and is rejected by isValid.
double samplesOf (double ms, int sampleRate)
{
    return std::round (ms * static_cast<double> (sampleRate) / 1000.0);
}

bool isPositive (double value) { return value > 0.0; }
bool isNonNegative (double value) { return value >= 0.0; }

// Accepts a record only if every rule holds: positive times, a positive rate, non-negative margins
// and thresholds, and candidate and vote counts between 1 and maxCandidates. Then every time that
// becomes a count must fit largestCount.
bool isValid (int sampleRate, const StreamingAlignerSettings& s)
{
    const bool recordHolds = isPositive (s.windowMs) && isPositive (s.hopMs) && isPositive (s.maxDelayMs)
                          && isPositive (s.crossfadeMs) && isPositive (s.maxStepMs) && isPositive (s.trackRadiusMs)
                          && isPositive (s.acquisitionMs) && sampleRate > 0 && isNonNegative (s.polarityMargin)
                          && s.minCandidates > 0 && s.minPolarityVotes > 0 && s.minCandidates <= s.maxCandidates
                          && s.minPolarityVotes <= s.maxCandidates && isNonNegative (s.transitionPenalty)
                          && isNonNegative (s.activityThreshold) && isNonNegative (s.silenceRearmMs)
                          && isNonNegative (s.maxManualOffsetMs) && isPositive (s.curveRadiusMs)
                          && isPositive (s.transitionRadiusMs) && isPositive (s.coarseRadiusMs);
    if (! recordHolds)
        return false;

    // Every time that becomes a sample count must be finite and fit the aligner's int counts.
    for (double ms : { s.windowMs, s.hopMs, s.maxDelayMs, s.crossfadeMs, s.trackRadiusMs, s.acquisitionMs,
                       s.coarseRadiusMs, s.silenceRearmMs, s.curveRadiusMs, s.transitionRadiusMs, s.maxManualOffsetMs })
        if (! (samplesOf (ms, sampleRate) <= largestCount))
            return false;
    // The loop's negated test also rejects NaN, which fails every comparison, and +infinity.
    // maxStepMs is never turned into a count here, so it only has to be finite as well as
    // positive.
    return std::isfinite (s.maxStepMs);
}

// Runs in the constructor's initializer list, so invalid settings throw before any buffer is
// allocated and the stored settings always pass isValid.
StreamingAlignerSettings validated (int sampleRate, const StreamingAlignerSettings& settings)
{
    if (! isValid (sampleRate, settings))
        throw std::invalid_argument ("invalid streaming aligner settings");
    return settings;
}

// Callers pass only counts that are at least 0: each count is either clamped to at least 1 or
// derived from a non-negative, validated time.
std::size_t sizeOf (int count) { return static_cast<std::size_t> (count); }
} // namespace

// Turns the times into counts, sizes every buffer once and ends in reset(). At 48 kHz with a 250
// ms window and a 20 ms range: window 12000, range 960, latency max(6000, 960) = 6000.
StreamingAligner::StreamingAligner (int rate, StreamingAlignerSettings s)
    : sampleRate (rate), settings (validated (rate, s))
{
    // A positive time that rounds to 0 samples (0.01 ms at 44100 Hz is 0.441) still gives one
    // sample, so no count used as a length or divisor is 0.
    windowSamples = std::max (toSamples (settings.windowMs), 1);
    hopSamples = std::max (toSamples (settings.hopMs), 1);
    maxDelaySamples = std::max (toSamples (settings.maxDelayMs), 1);
    fadeSamples = std::max (toSamples (settings.crossfadeMs), 1);
    // May be 0, because maxManualOffsetMs may be 0; setManualDelayOffsetMs then clamps every trim
    // to 0.
    maxOffsetSamples = toSamples (settings.maxManualOffsetMs);
    // The output runs behind the input by at least half a window and at least the largest delay,
    // so a read at the largest delay still looks into the past.
    latency = std::max (windowSamples / 2, maxDelaySamples);

    estimator = std::make_unique<DelayEstimator> (sampleRate, settings.maxDelayMs, false);

    // Reads reach back at most latency + range + trim; the analysis copy a window.
    const int ringSize = latency + maxDelaySamples + maxOffsetSamples + windowSamples + 8;
    boomRing.assign (sizeOf (ringSize), 0.0f);
    lavRing.assign (sizeOf (ringSize), 0.0f);
    boomWindow.assign (sizeOf (windowSamples), 0.0f);
    lavWindow.assign (sizeOf (windowSamples), 0.0f);
    invertedLavWindow.assign (sizeOf (windowSamples), 0.0f);
    hannWindow.assign (sizeOf (windowSamples), 0.0f);
    // Without onsets these buffers stay empty, and rearmAcquisition's fill of onsetCorrelation
    // does nothing. With the figures above the envelopes hold 12000 / 4 + 1 = 3001 values and the
    // correlation covers (960 / 4) x 2 + 1 = 481 lags.
    if (settings.useOnsets)
    {
        boomRaw.assign (sizeOf (windowSamples), 0.0f);
        lavRaw.assign (sizeOf (windowSamples), 0.0f);
        boomOnsetEnvelope.assign (sizeOf (windowSamples / 4 + 1), 0.0f);
        lavOnsetEnvelope.assign (sizeOf (windowSamples / 4 + 1), 0.0f);
        onsetCorrelation.assign (sizeOf ((maxDelaySamples / 4) * 2 + 1), 0.0);
        envelopeLagSums = EnvelopeLagSums (boomOnsetEnvelope.size(), maxDelaySamples / 4);
    }

    // Symmetric Hann window, 0 at both ends.
    const double denominator = std::max (windowSamples - 1, 1);
    // The denominator of at least 1 avoids a division by zero for a one-sample window, which then
    // holds a single 0.
    for (int i = 0; i < windowSamples; ++i)
        hannWindow[sizeOf (i)] = static_cast<float> (0.5 - 0.5 * std::cos (6.283185307179586 * i / denominator));

    // The per-hop update grows a list to at most maxCandidates + 1 before dropping the oldest,
    // and the tracking span never exceeds 2 x curve radius + 1 lags (nor the whole range).
    normalCandidates.reserve (sizeOf (settings.maxCandidates) + 1);
    invertedCandidates.reserve (sizeOf (settings.maxCandidates) + 1);
    lockScratch.reserve (sizeOf (settings.maxCandidates) + 1);
    const int curveRadius = std::max (toSamples (settings.curveRadiusMs), 1);
    const auto trackingSpan = sizeOf (std::min (curveRadius, maxDelaySamples)) * 2 + 1;
    // With a 3 ms curve radius at 48 kHz (144 samples) and a range of 960, the span is 2 x 144 + 1
    // = 289 lags.
    trackingScores.reserve (trackingSpan);
    trackingCurve.reserve (trackingSpan);
    nextTrackingScores.reserve (trackingSpan);

    // Called last because it fills the rings just sized; a new aligner therefore starts in the
    // same state as one after reset().
    reset();
}

StreamingAligner::~StreamingAligner() = default;

// The cast to int is exact for every validated time, which isValid keeps at or below largestCount.
int StreamingAligner::toSamples (double ms) const
{
    return static_cast<int> (samplesOf (ms, sampleRate));
}

void StreamingAligner::reset()
{
    std::fill (boomRing.begin(), boomRing.end(), 0.0f);
    std::fill (lavRing.begin(), lavRing.end(), 0.0f);
    writeIndex = 0;
    totalSamples = 0;
    // The first update waits for a full window of stream; after that the countdown restarts at the
    // hop.
    hopCountdown = windowSamples;
    currentDelay = fadeFromDelay = fadeToDelay = 0.0;
    // A fade position equal to fadeSamples means no delay crossfade is running.
    delayFadePosition = fadeSamples;
    polarityGain = 1.0;
    silentRunSamples = 0;
    rearmFlag = false;
    rearmAcquisition();
    fadeFromGain = fadeToGain = 1.0;
    gainFadePosition = fadeSamples;
    latest = {};
}

// Clears the lock, candidates, votes, onset state and tracking curve, but not the rings, the
// applied delay or `latest`. With autoPolarity off, the polarity counts as decided at +1 at once.
void StreamingAligner::rearmAcquisition()
{
    activeSamples = 0;
    hasEstimate = false;
    locked = false;
    lockedDelay = 0;
    detectedPolarity = +1;
    polarityDecided = ! settings.autoPolarity;
    applyEffectivePolarity();
    normalScoreSum = invertedScoreSum = voteWeightSum = 0.0;
    polarityVotes = 0;
    normalCandidates.clear();
    invertedCandidates.clear();
    std::fill (onsetCorrelation.begin(), onsetCorrelation.end(), 0.0);
    coarseLockActiveSamples = 0;
    onsetFrames = 0;
    coarseLocked = false;
    coarseDelay = 0;
    onsetSearchFailed = false;
    emptyLockStreak = 0;
    trackingCurveReady = false;
    trackingCurveStart = 0;
    trackingScores.clear();
}

// Starts a gain crossfade only when the target gain changes. For example, at a steady gain of 1 an
// override of -1 fades from 1 to -1 over fadeSamples.
void StreamingAligner::applyEffectivePolarity()
{
    const int effective = polarityOverride != 0 ? polarityOverride : detectedPolarity;
    const double target = effective < 0 ? -1.0 : 1.0;

    const bool fading = gainFadePosition < fadeSamples;
    // Already heading for, or resting at, the target: returning keeps a repeated call from
    // restarting the fade.
    if ((fading && fadeToGain == target) || (! fading && polarityGain == target))
        return;

    // Start from the gain the output last had, so an interrupted crossfade never jumps.
    fadeFromGain = lastAppliedGain();
    fadeToGain = target;
    gainFadePosition = 0;
}

// At 48000 Hz a trim of 2.5 ms gives 120 samples, clamped to plus or minus maxOffsetSamples.
// Anything under a thousandth of a sample snaps to exactly 0.
void StreamingAligner::setManualDelayOffsetMs (double ms)
{
    double offset = std::isfinite (ms) ? static_cast<double> (sampleRate) * ms / 1000.0 : 0.0;
    if (std::abs (offset) < 0.001)
        offset = 0.0;
    const auto bound = static_cast<double> (maxOffsetSamples);
    manualOffsetSamples = std::clamp (offset, -bound, bound);
}

void StreamingAligner::setPolarityOverride (int overrideValue)
{
    // Only the sign counts: 5 maps to +1 and -3 to -1. An unchanged value returns early so that no
    // fade is restarted.
    const int mapped = overrideValue > 0 ? +1 : (overrideValue < 0 ? -1 : 0);
    if (mapped == polarityOverride)
        return;
    polarityOverride = mapped;
    applyEffectivePolarity();
}

bool StreamingAligner::consumeRearmFlag()
{
    const bool flag = rearmFlag;
    rearmFlag = false;
    return flag;
}

} // namespace Veskar
