/*
 * Finds the lag between a boom and a lav signal by brute force, as the reference that the engine's
 * fast search must match bit for bit. scoreLag gives the normalised correlation at one integer
 * lag. estimateIntegerDelay keeps the best integer lag in a window clipped to ±maxLag, then tries
 * tenth-sample offsets around it through scoreFractionalLag. correlationCurve lists the per-lag
 * scores. With absoluteCorrelation set, scores are magnitudes and a negative peak is reported as
 * polarity -1. Each sum runs in double in ascending index order, because changing that order
 * changes the rounding.
 */
#pragma once

// The delay estimator written the plain way: one lag at a time, one index at a time, each sum a
// single chain in ascending index order. The engine's fast search must return exactly what this
// returns, to the last bit.

#include "DelayEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Reference
{

// The score stays invalid when the two signals do not overlap at the lag or when either side has
// zero energy.
struct LagScore
{
    bool valid = false;
    double correlation = 0.0;
};

/** Normalised correlation of boom[i] against lav[i + lag] over every index where both exist. */
inline LagScore scoreLag (const float* boom, const float* lav, std::int64_t numSamples, std::int64_t lag)
{
    // With numSamples 10 and lag 3, indices 0..6 pair with lav 3..9. With lag -2 they run 2..9
    // against lav 0..7.
    const auto first = std::max<std::int64_t> (0, -lag);
    const auto end = std::min<std::int64_t> (numSamples, numSamples - lag);
    // When |lag| is at least numSamples there is no overlap.
    if (first >= end)
        return {};

    double cross = 0.0, boomEnergy = 0.0, lavEnergy = 0.0;
    for (auto i = first; i < end; ++i)
    {
        const double b = boom[i];
        const double l = lav[i + lag];
        cross += b * l;
        boomEnergy += b * b;
        lavEnergy += l * l;
    }

    // A silent stretch on either side gives an invalid score instead of a division by zero.
    if (boomEnergy <= 0.0 || lavEnergy <= 0.0)
        return {};
    return { true, cross / std::sqrt (boomEnergy * lavEnergy) };
}

/** The same score with the target read at a fractional lag by linear interpolation. */
inline LagScore scoreFractionalLag (const float* boom, const float* lav, std::int64_t numSamples, double lag)
{
    double cross = 0.0, lavEnergy = 0.0, boomEnergy = 0.0;
    for (std::int64_t i = 0; i < numSamples; ++i)
    {
        const double t = static_cast<double> (i) + lag;
        const double f = std::floor (t);
        // Samples whose interpolation would read past the end are skipped. With lag 0.3 and 10
        // samples, i = 9 needs lav[10] and is dropped. The energies are summed only over the
        // samples that are kept.
        if (f < 0.0 || f + 1.0 >= static_cast<double> (numSamples))
            continue;

        const auto index = static_cast<std::int64_t> (f);
        // The difference is taken in float before it is widened, so its rounding is that of a
        // float subtraction.
        const float step = lav[index + 1] - lav[index];
        const double v = static_cast<double> (lav[index]) + static_cast<double> (step) * (t - f);
        const double b = boom[i];
        cross += b * v;
        lavEnergy += v * v;
        boomEnergy += b * b;
    }

    if (lavEnergy <= 0.0 || boomEnergy <= 0.0)
        return {};
    return { true, cross / std::sqrt (lavEnergy * boomEnergy) };
}

/** The plain search and curve, for an estimator's maxLag and absoluteCorrelation setting. */
class ReferenceDelayEstimator
{
public:
    ReferenceDelayEstimator (int maxLag, bool absolute) : maxLagSamples (maxLag), absoluteCorrelation (absolute) {}

    Veskar::DelayEstimate estimateIntegerDelay (const float* boom, const float* lav, std::size_t numSamples,
                                                int center, int radius) const
    {
        if (numSamples == 0)
            return {};

        const auto n = static_cast<std::int64_t> (numSamples);
        // A negative radius means searching the whole ±maxLag range.
        const std::int64_t r = radius < 0 ? maxLagSamples : radius;
        const std::int64_t lo = std::max<std::int64_t> (-maxLagSamples, std::int64_t { center } - r);
        // With maxLag 100, center 90 and radius 20, the window is 70..100.
        const std::int64_t hi = std::min<std::int64_t> (std::int64_t { center } + r, maxLagSamples);

        Veskar::DelayEstimate best;
        // Starting from 0 means only a valid, strictly positive score can win. If none does, the
        // estimate is returned as default-constructed.
        double bestScore = 0.0;

        const auto consider = [&] (const LagScore& s, double refined)
        {
            if (! s.valid)
                return false;
            const double score = absoluteCorrelation ? std::abs (s.correlation) : s.correlation;
            // Comparing with strict > keeps the earliest (lowest) lag on ties, and a NaN score
            // never wins.
            if (! (score > bestScore))
                return false;
            bestScore = score;
            best.refinedDelaySamples = refined;
            best.polarity = (absoluteCorrelation && s.correlation < 0.0) ? -1 : +1;
            best.correlation = score;
            return true;
        };

        // delaySamples changes only here. Fractional candidates update refinedDelaySamples and the
        // score, but not the integer lag.
        for (auto lag = lo; lag <= hi; ++lag)
            if (consider (scoreLag (boom, lav, n, lag), static_cast<double> (lag)))
                best.delaySamples = static_cast<int> (lag);

        // Refinement runs only when the best lag lies strictly inside the window. A best lag of 12
        // tries 11.5 to 12.5 in steps of 0.1. The k = 0 candidate is rescored through the
        // interpolating path, and it replaces the result only if it scores strictly higher.
        if (lo < best.delaySamples && best.delaySamples < hi)
        {
            for (int k = -5; k <= 5; ++k)
            {
                const double d = best.delaySamples + static_cast<double> (k) / 10.0;
                consider (scoreFractionalLag (boom, lav, n, d), d);
            }
        }

        return best;
    }

    std::vector<double> correlationCurve (const float* boom, const float* lav, std::size_t numSamples,
                                          int minLag, int maxLag) const
    {
        std::vector<double> curve;
        const int lo = std::max (minLag, -maxLagSamples);
        const int hi = std::min (maxLag, maxLagSamples);
        // With minLag -5 and maxLag 5 but maxLagSamples 3, the curve covers lags -3..3.
        if (hi < lo || numSamples == 0)
            return curve;

        const auto n = static_cast<std::int64_t> (numSamples);
        // Entry i belongs to lag lo + i. Lags with an invalid score stay at 0.
        curve.resize (static_cast<std::size_t> (std::int64_t { hi } - lo + 1), 0.0);
        for (std::int64_t lag = lo; lag <= hi; ++lag)
        {
            const auto s = scoreLag (boom, lav, n, lag);
            if (s.valid)
                curve[static_cast<std::size_t> (lag - lo)] = absoluteCorrelation ? std::abs (s.correlation) : s.correlation;
        }
        return curve;
    }

private:
    int maxLagSamples;
    bool absoluteCorrelation;
};

} // namespace Reference
