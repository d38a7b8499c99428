/*
 * Exposes a StreamingAligner's private counts, buffers and measurement state to the engine's
 * tests, and forwards calls to the steps of its per-hop update. The probe holds only a reference
 * to the aligner. Getters that return a value only read. Getters that return a reference let a
 * test overwrite state, such as locked or currentDelay, before it streams further audio. lockAt
 * combines direct writes with publish and applyEffectivePolarity, so later process calls start
 * from a locked aligner.
 */
#pragma once

// White-box access to a StreamingAligner's state for the engine's tests: lets a test set up a
// lock, a vote or a candidate list directly instead of streaming seconds of audio into it.

#include "StreamingAligner.h"

#include <cmath>

namespace Veskar
{

struct StreamingAlignerProbe
{
    // Not owned: the probe must not outlive its aligner. A temporary probe, as in
    // StreamingAlignerProbe { aligner }.locked() = true, writes straight into the aligner.
    StreamingAligner& a;

    // Derived counts and buffers.
    int windowSamples() const { return a.windowSamples; }
    int hopSamples() const { return a.hopSamples; }
    int maxDelaySamples() const { return a.maxDelaySamples; }
    int maxOffsetSamples() const { return a.maxOffsetSamples; }
    int fadeSamples() const { return a.fadeSamples; }
    std::size_t ringSize() const { return a.lavRing.size(); }
    const std::vector<float>& hannWindow() const { return a.hannWindow; }
    std::vector<float>& boomWindow() { return a.boomWindow; }
    std::vector<float>& lavWindow() { return a.lavWindow; }
    std::vector<float>& invertedLavWindow() { return a.invertedLavWindow; }
    std::vector<float>& boomRaw() { return a.boomRaw; }
    std::vector<float>& lavRaw() { return a.lavRaw; }
    const std::vector<float>& boomOnsetEnvelope() const { return a.boomOnsetEnvelope; }
    const std::vector<float>& lavOnsetEnvelope() const { return a.lavOnsetEnvelope; }
    std::vector<double>& onsetCorrelation() { return a.onsetCorrelation; }

    // Stream, delay and gain.
    std::int64_t totalSamples() const { return a.totalSamples; }
    // These fields come back by reference so a test can set them; the neighbouring values come
    // back as copies and only report state.
    std::int64_t& activeSamples() { return a.activeSamples; }
    double manualOffsetSamples() const { return a.manualOffsetSamples; }
    double& currentDelay() { return a.currentDelay; }
    double fadeFromDelay() const { return a.fadeFromDelay; }
    double fadeToDelay() const { return a.fadeToDelay; }
    int delayFadePosition() const { return a.delayFadePosition; }
    double polarityGain() const { return a.polarityGain; }
    int gainFadePosition() const { return a.gainFadePosition; }

    // Measurement.
    bool& hasEstimate() { return a.hasEstimate; }
    // Writable flags: a test can force a lock, or clear one, without streaming the audio that
    // would decide it.
    bool& locked() { return a.locked; }
    int& lockedDelay() { return a.lockedDelay; }
    int& detectedPolarity() { return a.detectedPolarity; }
    bool& polarityDecided() { return a.polarityDecided; }
    double normalScoreSum() const { return a.normalScoreSum; }
    double invertedScoreSum() const { return a.invertedScoreSum; }
    int polarityVotes() const { return a.polarityVotes; }
    double voteWeightSum() const { return a.voteWeightSum; }
    // Both candidate lists come back by reference, so a test can fill them directly, including
    // past maxCandidates.
    std::vector<DelayCandidate>& normalCandidates() { return a.normalCandidates; }
    std::vector<DelayCandidate>& invertedCandidates() { return a.invertedCandidates; }
    int& onsetFrames() { return a.onsetFrames; }
    bool& coarseLocked() { return a.coarseLocked; }
    int& coarseDelay() { return a.coarseDelay; }
    bool& onsetSearchFailed() { return a.onsetSearchFailed; }
    int emptyLockStreak() const { return a.emptyLockStreak; }
    bool& trackingCurveReady() { return a.trackingCurveReady; }
    int& trackingCurveStart() { return a.trackingCurveStart; }
    std::vector<double>& trackingScores() { return a.trackingScores; }

    // Steps of the per-hop update.
    void gatherCandidates (const DelayEstimate& normal, const DelayEstimate& inverted, double weight)
    {
        a.gatherCandidates (normal, inverted, weight);
    }
    void decidePolarity (bool acquired) { a.decidePolarity (acquired); }
    void tryLock (bool acquired) { a.tryLock (acquired); }
    void publish (int delay, double refinedDelay, double score, int polarity) { a.publish (delay, refinedDelay, score, polarity); }
    void trackAfterLock()
    {
        // The tracking step receives a freshly default-initialized RefinementSums as its window
        // sums.
        DelayEstimator::RefinementSums windowSums;
        a.trackAfterLock (windowSums);
    }
    void accumulateOnsetEvidence() { a.accumulateOnsetEvidence(); }
    void tryLockCoarseDelay (bool acquired) { a.tryLockCoarseDelay (acquired); }

    /** Puts the aligner in the state its first lock leaves: polarity decided, locked and
        published at `delay`. */
    void lockAt (double delay, int polarity = +1)
    {
        a.detectedPolarity = polarity;
        a.polarityDecided = true;
        a.locked = true;
        // The integer delay is rounded while the refined delay keeps the fraction. For example,
        // 40.6 publishes delay 41 with refined delay 40.6, at score 1.0.
        a.publish (static_cast<int> (std::lround (delay)), delay, 1.0, polarity);
        // This call comes last, after the polarity and the lock are set, so it acts on the
        // polarity just decided.
        a.applyEffectivePolarity();
    }
};

} // namespace Veskar
