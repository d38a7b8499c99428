#pragma once

#include <cstddef>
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

/** Finds the lag, within +-maxDelaySamples(), at which the target best matches the reference by
    normalised cross-correlation, and refines it to a tenth of a sample.

    Cost: estimateIntegerDelay is (lags searched) x numSamples multiply-adds plus 11 x numSamples
    for the refinement and allocates nothing; correlationCurve is (lags) x numSamples and
    allocates its result.

    Threading: immutable after construction; every method is const and lock-free, so one
    estimator serves any number of callers. The streaming aligner calls it on the audio thread. */
class DelayEstimator
{
public:
    /** Throws std::invalid_argument for a sample rate below 1 or a non-positive (or non-finite)
        maxDelayMs. */
    DelayEstimator (int sampleRate, double maxDelayMs, bool absoluteCorrelation);

    int maxDelaySamples() const { return maxLagSamples; }

    /** Searches the lags [center - radius, center + radius] clipped to +-maxDelaySamples();
        a negative radius stands for the whole range. Ties go to the lowest lag. */
    DelayEstimate estimateIntegerDelay (const float* boom, const float* lav, std::size_t numSamples,
                                        int center, int radius) const;

    /** Score of every lag in [minLag, maxLag] clipped to +-maxDelaySamples(); 0 for a lag without
        energy. Allocates the result. */
    std::vector<double> correlationCurve (const float* boom, const float* lav, std::size_t numSamples,
                                          int minLag, int maxLag) const;

    /** The same curve written into `curve`, which is resized to it: allocates nothing when its
        capacity suffices, so the aligner can call it on the audio thread. */
    void correlationCurve (const float* boom, const float* lav, std::size_t numSamples,
                           int minLag, int maxLag, std::vector<double>& curve) const;

private:
    int sampleRate;
    int maxLagSamples;
    bool absoluteCorrelation;
};

/** Scales a copy so that its loudest sample is exactly +1 or -1; silence is copied unchanged.
    Allocates the result. */
std::vector<float> normalizeForAnalysis (const std::vector<float>& samples);

} // namespace Veskar
