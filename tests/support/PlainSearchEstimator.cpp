// The delay estimator's interface carried out by the plain search of ReferenceDelayEstimator.h.
// Compiled only into the plain-search aligner (see tests/CMakeLists.txt), where the engine's
// namespace is renamed so that these definitions stand beside the real ones.

#include "DelayEstimator.h"
#include "support/ReferenceDelayEstimator.h"

#include <climits>
#include <cmath>
#include <stdexcept>

namespace Veskar
{

struct DelayEstimator::Engine
{
    Reference::ReferenceDelayEstimator plain;
};

DelayEstimator::DelayEstimator (int rate, double maxDelayMs, bool absolute)
{
    if (rate < 1)
        throw std::invalid_argument ("sampleRate must be positive");
    if (! (maxDelayMs > 0.0) || ! std::isfinite (maxDelayMs))
        throw std::invalid_argument ("maxDelayMs must be positive");
    const double lag = std::round (static_cast<double> (rate) * maxDelayMs / 1000.0);
    sampleRate = rate;
    maxLagSamples = static_cast<int> (std::min (lag, static_cast<double> (INT_MAX / 2)));
    absoluteCorrelation = absolute;
    engine = std::make_unique<Engine> (Engine { Reference::ReferenceDelayEstimator (maxLagSamples, absolute) });
}

DelayEstimator::~DelayEstimator() = default;

DelayEstimate DelayEstimator::estimateIntegerDelay (const float* boom, const float* lav, std::size_t numSamples,
                                                    int center, int radius) const
{
    return engine->plain.estimateIntegerDelay (boom, lav, numSamples, center, radius);
}

void DelayEstimator::correlationCurve (const float* boom, const float* lav, std::size_t numSamples,
                                       int minLag, int maxLag, std::vector<double>& curve) const
{
    curve = engine->plain.correlationCurve (boom, lav, numSamples, minLag, maxLag);
}

} // namespace Veskar
