#pragma once

#include "DelayEstimator.h"
#include "EnvelopeLagSums.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Veskar
{

/** Tuning of a StreamingAligner. Times are in milliseconds and become samples as the nearest
    integer of ms x sample rate / 1000. */
struct StreamingAlignerSettings
{
    double windowMs;           // analysis window; also the stream time before the first update
    double hopMs;              // interval between two updates
    double maxDelayMs;         // largest delay searched in either direction
    double smoothing;          // fraction of each accepted delay change applied, clamped to [0, 1]
    double crossfadeMs;        // length of the delay and polarity crossfades
    double minCorrelation;     // least score for a candidate and for a publication
    double maxStepMs;          // largest change of the applied delay per update once published
    double trackRadiusMs;      // local re-search radius after lock (without curve tracking)
    double acquisitionMs;      // measuring time before a lock may be taken
    double polarityMargin;     // lead the inverted mean score needs to decide inverted polarity
    int minCandidates;         // candidates needed to lock
    int minPolarityVotes;      // votes needed to decide the polarity
    int maxCandidates;         // length of each candidate list
    bool autoPolarity;         // decide the polarity by vote; off: always normal
    bool fractionalDelay;      // publish and apply the tenth-of-a-sample delay
    bool curveTracking;        // after lock, follow the correlation curve; clamp large steps
    bool holdAfterLock;        // freeze the estimate once locked
    bool pickStrongest;        // lock on the strongest candidate, not the weighted median
    bool gateOnActivity;       // skip inactive windows and count only active time
    double activityThreshold;  // linear amplitude separating activity from silence
    bool useOnsets;            // coarse-lock on onsets before the fine search
    double coarseRadiusMs;     // fine search radius around the coarse onset delay
    bool weightByLevel;        // weight candidates and votes by the windows' levels
    double silenceRearmMs;     // silence on both inputs that re-arms a lock; 0 disables
    double curveRadiusMs;      // half-width of the tracking curve around the first lock
    double transitionRadiusMs; // largest lag move per update of the tracking programme
    double transitionPenalty;  // cost per sample of lag move in the tracking programme
    double maxManualOffsetMs;  // bound of the manual trim in either direction
};

/** One delay measurement kept for the lock decision. */
struct DelayCandidate
{
    int delaySamples;           // integer lag; positive: the target arrives later
    double refinedDelaySamples; // the tenth-of-a-sample refinement of that lag
    double correlation;         // match score, at least minCorrelation
    double weight;              // product of the windows' standard deviations, or 1
};

/** Measures the delay and polarity of a target (lav) against a reference (boom) while streaming
    the target back read at that delay plus a manual trim, polarity-corrected, `latencySamples()`
    behind its input. Delay and polarity changes reach the output through raised-cosine
    crossfades.

    Every hop the last window of both inputs is demeaned, Hann-weighted and searched for the delay
    of the target unchanged and inverted; passing results become candidates and vote on the
    polarity. After the acquisition time the aligner locks (on the strongest candidate or the
    weighted median delay), publishes, and then tracks the delay along the correlation curve,
    re-searches around it, or holds it until silence re-arms the measurement. With onsets, a
    coarse lock on the onset envelopes narrows the search first.

    Cost: per sample, a constant few operations. Per hop before the lock, one delay search of both
    polarities over the window (at 48 kHz with a 250 ms window over +-20 ms: 1921 lags x 12000
    samples, every 2400 samples; the estimator screens them once for both and refines each). Curve tracking
    scores (2 x curve radius + 1) lags over the window per hop (289 x 12000, about 0.4 ms); a held
    lock costs only the window copy.

    Allocation: the constructor allocates every buffer (and may throw); nothing else allocates.

    Threading: construct and destroy on any thread; every other method on one thread at a time
    (the audio thread). No locks, no atomics. */
class StreamingAligner
{
public:
    /** Throws std::invalid_argument("invalid streaming aligner settings") for a sample rate below
        1 or an invalid record. Allocates. */
    StreamingAligner (int sampleRate, StreamingAlignerSettings settings);
    ~StreamingAligner();

    StreamingAligner (const StreamingAligner&) = delete;
    StreamingAligner& operator= (const StreamingAligner&) = delete;

    /** Clears everything measured and streamed (keeps the trim and the override). */
    void reset();

    /** Restarts the measurement; the stream, its applied delay and the latest estimate stay. */
    void rearmAcquisition();

    /** Heads the polarity gain for the override, or the detected polarity when automatic. */
    void applyEffectivePolarity();

    /** Writes numSamples aligned target samples to out (which may alias lav or boom). Runs the
        per-hop update whenever a hop completes. Throws std::invalid_argument for a null buffer. */
    void process (const float* boom, const float* lav, float* out, std::size_t numSamples);

    /** The target at output time `position` + trim + delay, crossfaded while a delay crossfade
        runs; advances that crossfade by one sample. */
    float readAlignedLav (double position);

    /** The target at absolute sample time t, linearly interpolated; 0 outside what is readable. */
    float readLav (double t) const;

    /** Gain of the next output sample; advances the polarity crossfade by one sample. */
    float nextPolarityGain();

    int latencySamples() const { return latency; }
    DelayEstimate latestEstimate() const { return latest; }

    /** Trim in ms, added to the measured delay from the next output sample on. A non-finite
        trim counts as 0; the trim is clamped to +-maxManualOffsetMs. */
    void setManualDelayOffsetMs (double ms);

    /** -1 forced inverted, 0 automatic, +1 forced normal (by sign). */
    void setPolarityOverride (int overrideValue);

    /** Whether silence re-armed the measurement since the last call; clears the flag. */
    bool consumeRearmFlag();

private:
    friend struct StreamingAlignerProbe; // white-box access for the engine's tests

    // Per-hop measurement, run by process() when a hop completes.
    struct WindowLevels
    {
        double boomMean, lavMean, boomDeviation, lavDeviation;
    };
    void updateEstimate();
    WindowLevels readAnalysisWindow();
    void weightAnalysisWindow (const WindowLevels& levels);
    void gatherCandidates (const DelayEstimate& normal, const DelayEstimate& inverted, double weight);
    void decidePolarity (bool acquired);
    void tryLock (bool acquired);
    void publish (int delay, double refinedDelay, double score, int polarity);
    double lastReadDelay() const;
    double lastAppliedGain() const;

    // After the lock: hold, curve tracking or local re-search.
    void trackAfterLock (DelayEstimator::RefinementSums& windowSums);
    void trackAlongCurve (const float* target, DelayEstimator::RefinementSums& windowSums);
    void researchAroundLock (const float* target, DelayEstimator::RefinementSums& windowSums);

    // Onset evidence and the coarse lock.
    void accumulateOnsetEvidence();
    void tryLockCoarseDelay (bool acquired);

    int toSamples (double ms) const;

    int sampleRate;
    StreamingAlignerSettings settings;
    std::unique_ptr<DelayEstimator> estimator;
    int windowSamples;
    int hopSamples;
    int maxDelaySamples;
    int maxOffsetSamples;
    int latency;
    int fadeSamples;
    double manualOffsetSamples = 0.0;
    int polarityOverride = 0;
    std::vector<float> boomRing;
    std::vector<float> lavRing;
    std::vector<float> boomWindow;
    std::vector<float> lavWindow;
    std::vector<float> invertedLavWindow;
    std::vector<float> hannWindow;
    std::vector<float> boomRaw;
    std::vector<float> lavRaw;
    std::vector<float> boomOnsetEnvelope;
    std::vector<float> lavOnsetEnvelope;
    std::vector<double> onsetCorrelation;
    std::size_t writeIndex = 0;
    std::int64_t totalSamples = 0;
    std::int64_t activeSamples = 0;
    int hopCountdown = 0;
    double currentDelay = 0.0;
    double fadeFromDelay = 0.0;
    double fadeToDelay = 0.0;
    int delayFadePosition = 0;
    bool hasEstimate = false;
    bool locked = false;
    int lockedDelay = 0;
    int detectedPolarity = +1;
    bool polarityDecided = false;
    double polarityGain = 1.0;
    double fadeFromGain = 1.0;
    double fadeToGain = 1.0;
    int gainFadePosition = 0;
    double normalScoreSum = 0.0;
    double invertedScoreSum = 0.0;
    int polarityVotes = 0;
    double voteWeightSum = 0.0;
    std::vector<DelayCandidate> normalCandidates;
    std::vector<DelayCandidate> invertedCandidates;
    std::uint64_t silentRunSamples = 0;
    bool rearmFlag = false;
    std::int64_t coarseLockActiveSamples = 0;
    int onsetFrames = 0;
    bool coarseLocked = false;
    int coarseDelay = 0;
    bool onsetSearchFailed = false;
    int emptyLockStreak = 0;
    bool trackingCurveReady = false;
    int trackingCurveStart = 0;
    std::vector<double> trackingScores;
    DelayEstimate latest;

    // Scratch reserved at construction so that the per-hop update never allocates.
    std::vector<DelayCandidate> lockScratch; // sorted copy of the lock list
    std::vector<double> trackingCurve;       // correlation of each tracked lag
    std::vector<double> nextTrackingScores;  // the programme's new scores
    EnvelopeLagSums envelopeLagSums;         // each frame's onset correlation
};

} // namespace Veskar
