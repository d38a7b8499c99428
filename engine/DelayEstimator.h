#pragma once

#include "FractionalSums.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <memory>
#include <vector>

namespace Veskar
{

/** One delay measurement between a reference (boom) and a target (lav).
    A positive delay means the target arrives later than the reference. */
struct DelayEstimate
{
    int delaySamples = 0;             // best integer lag
    double correlation = 0.0;         // match score of that lag; 0 means no measurement
    int polarity = +1;                // +1 normal, -1 inverted
    double refinedDelaySamples = 0.0; // to a tenth of a sample
};

/** The estimator's search range in samples for a sample rate and a range in ms: the nearest
    integer (halves away from zero), capped so that every range bound stays representable.
    Throws std::invalid_argument for a sample rate below 1 or a non-positive or non-finite
    maxDelayMs. */
inline int maxLagSamplesFor (int sampleRate, double maxDelayMs)
{
    if (sampleRate < 1)
        throw std::invalid_argument ("sampleRate must be positive");
    if (! (maxDelayMs > 0.0) || ! std::isfinite (maxDelayMs))
        throw std::invalid_argument ("maxDelayMs must be positive");
    const double lag = std::round (static_cast<double> (sampleRate) * maxDelayMs / 1000.0);
    return static_cast<int> (std::min (lag, static_cast<double> (INT_MAX / 2)));
}

/** Finds the lag, within +-maxDelaySamples(), at which the target best matches the reference by
    normalised cross-correlation, and refines it to a tenth of a sample.

    Every result is bit-identical to scoring each lag on its own with plain loops (each sum in
    double, in ascending index order); the work is organised differently:
    - exact sums run many lags (or refinement offsets) side by side, each keeping its own order;
    - a search over more than a few dozen lags first bounds every lag's score with an FFT
      cross-correlation and rescores exactly only the lags whose bound reaches the best.

    Cost: a whole-range search (1921 lags over 12000 samples) is three FFTs of 8192 points plus a
    handful of exact lags and the refinement (11 x numSamples), about 0.4 ms on a current x86-64
    core against 23 ms for the plain loops. A three-lag search shares one pass with its
    refinement. A small range or the curve is (lags) x numSamples multiply-adds, run 8 to 32 lags
    per pass (289 x 12000 in about 0.3 ms). Nothing in a search or a curve allocates, except that
    the curve returned by value allocates its result.

    Threading: the constructor allocates the search scratch (FFT tables and buffers). Every
    method is const and lock-free, so one estimator serves any number of callers at once: a
    search takes the scratch with an atomic flag and, if another thread holds it, scores every
    lag exactly instead (same result, more time). The streaming aligner calls it on the audio
    thread. */
class DelayEstimator
{
public:
    /** Throws std::invalid_argument for a sample rate below 1 or a non-positive (or non-finite)
        maxDelayMs. */
    DelayEstimator (int sampleRate, double maxDelayMs, bool absoluteCorrelation);
    ~DelayEstimator();

    /** Copies the settings; allocates a scratch of its own. */
    DelayEstimator (const DelayEstimator& other);
    DelayEstimator& operator= (const DelayEstimator& other);

    int maxDelaySamples() const { return maxLagSamples; }

    /** The refinement sums of the last two centres of one window, kept by a caller that searches
        the same window more than once: a later refinement or three-lag search around one of
        those lags on the same arrays reads them instead of passing over the window again (the
        sums are the same, so is every result). Two, because a search of both polarities refines
        two lags. The arrays must not change while it is kept: start a fresh one for each window.
        No allocation. */
    class RefinementSums
    {
    public:
        /** The sums around lag c of (boom, lav, n): kept ones, or filled in place of the older. */
        const FractionalSums::Sums& around (FractionalSums::Function function, const float* boom, const float* lav,
                                            std::int64_t n, std::int64_t c);

    private:
        struct Entry
        {
            FractionalSums::Sums sums;
            const float* boom = nullptr;
            const float* lav = nullptr;
            std::int64_t length = 0;
            std::int64_t centre = 0;
        };
        Entry entries[2];
        int older = 0;
    };

    /** Searches the lags [center - radius, center + radius] clipped to +-maxDelaySamples();
        a negative radius stands for the whole range. Ties go to the lowest lag. With `kept`,
        reuses and keeps the refinement's sums of this window. */
    DelayEstimate estimateIntegerDelay (const float* boom, const float* lav, std::size_t numSamples,
                                        int center, int radius, RefinementSums* kept = nullptr) const;

    /** The estimates of the target and of its negation (-lav), both over the same lags: each
        is bit-identical to estimateIntegerDelay on that target (a negated target negates every
        score exactly), at about the cost of one search, since the two share the screen and, at
        equal lags, the refinement. */
    struct PolarityEstimates
    {
        DelayEstimate normal, inverted;
    };
    PolarityEstimates estimateBothPolarities (const float* boom, const float* lav, std::size_t numSamples,
                                              int center, int radius, RefinementSums* kept = nullptr) const;

    /** Score of every lag in [minLag, maxLag] clipped to +-maxDelaySamples(); 0 for a lag without
        energy. Allocates the result. */
    std::vector<double> correlationCurve (const float* boom, const float* lav, std::size_t numSamples,
                                          int minLag, int maxLag) const;

    /** The same curve written into `curve`, which is resized to it: allocates nothing when its
        capacity suffices, so the aligner can call it on the audio thread. */
    void correlationCurve (const float* boom, const float* lav, std::size_t numSamples,
                           int minLag, int maxLag, std::vector<double>& curve) const;

private:
    struct Engine;

    int sampleRate;
    int maxLagSamples;
    bool absoluteCorrelation;
    std::unique_ptr<Engine> engine; // kernels chosen for this processor, and the search scratch
};

/** Scales a copy so that its loudest sample is exactly +1 or -1; silence is copied unchanged.
    Allocates the result. */
std::vector<float> normalizeForAnalysis (const std::vector<float>& samples);

} // namespace Veskar
