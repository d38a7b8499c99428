// The delay estimator's interface carried out by the plain search of ReferenceDelayEstimator.h.
// Compiled only into the plain-search aligner (see tests/CMakeLists.txt), where the engine's
// namespace is renamed so that these definitions stand beside the real ones.

#include "DelayEstimator.h"
#include "support/ReferenceDelayEstimator.h"

#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace Veskar
{

struct DelayEstimator::Engine
{
    Reference::ReferenceDelayEstimator plain;
};

DelayEstimator::DelayEstimator (int rate, double maxDelayMs, bool absolute)
{
    maxLagSamples = maxLagSamplesFor (rate, maxDelayMs);
    sampleRate = rate;
    absoluteCorrelation = absolute;
    engine = std::make_unique<Engine> (Engine { Reference::ReferenceDelayEstimator (maxLagSamples, absolute) });
}

DelayEstimator::~DelayEstimator() = default;

DelayEstimate DelayEstimator::estimateIntegerDelay (const float* boom, const float* lav, std::size_t numSamples,
                                                    int center, int radius, RefinementSums*) const
{
    return engine->plain.estimateIntegerDelay (boom, lav, numSamples, center, radius);
}

// The two plain searches, the second on a negated copy of the target.
DelayEstimator::PolarityEstimates DelayEstimator::estimateBothPolarities (const float* boom, const float* lav, std::size_t numSamples,
                                                                         int center, int radius, RefinementSums*) const
{
    std::vector<float> negated (lav, lav + numSamples);
    for (auto& s : negated)
        s = -s;
    return { engine->plain.estimateIntegerDelay (boom, lav, numSamples, center, radius),
             engine->plain.estimateIntegerDelay (boom, negated.data(), numSamples, center, radius) };
}

void DelayEstimator::correlationCurve (const float* boom, const float* lav, std::size_t numSamples,
                                       int minLag, int maxLag, std::vector<double>& curve) const
{
    curve = engine->plain.correlationCurve (boom, lav, numSamples, minLag, maxLag);
}

} // namespace Veskar
