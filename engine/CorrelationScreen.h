#pragma once

#include "ComplexFft.h"

#include <cstdint>
#include <vector>

namespace Veskar
{

/** Bounds, for a span of lags, the normalised correlation score that the plain one-lag-at-a-time
    computation gives each lag, from an FFT cross-correlation and running energies, so that a
    search can rescore exactly only the lags whose bounds reach the best.

    The bounds are rigorous (the derivation is in the .cpp): for every lag with a score, the plain
    computation's score lies in [lower, upper]. Whether a lag has a score at all is decided
    exactly, and the energy over the leading array (boom for lags >= 0, lav for lags < 0) is
    returned bit-identical to the plain computation's, ready for exact rescoring.

    Cost per call: about (numSamples / (M - lags + 1) + 1) complex FFTs of M points, M the power
    of two (up to four times the span) that needs the least work, plus a few passes over the
    arrays.

    Threading: one call at a time (the scratch is the object's); the constructor allocates,
    screen allocates nothing and takes no locks. */
class CorrelationScreen
{
public:
    /** Scratch for spans of up to maxLags lags. */
    explicit CorrelationScreen (int maxLags);

    int maxLags() const { return capacity; }

    /** Screens the lags first .. first + count - 1 (1 <= count <= maxLags) of boom against lav.
        Returns false, with no bounds, when a sample is not finite. */
    bool screen (const float* boom, const float* lav, std::int64_t numSamples, std::int64_t first, int count,
                 bool absoluteCorrelation);

    /** Results for lag first + j, j < count. */
    bool hasScore (int j) const { return scored[static_cast<std::size_t> (j)] != 0; }
    double lowerBound (int j) const { return lower[static_cast<std::size_t> (j)]; }
    double upperBound (int j) const { return upper[static_cast<std::size_t> (j)]; }
    double leadingEnergy (int j) const { return leading[static_cast<std::size_t> (j)]; }

private:
    double crossCorrelate (const float* boom, const float* lav, std::int64_t n, std::int64_t first, int count);

    int capacity;
    ComplexFft fft;
    std::vector<double> re, im, accumulatedRe, accumulatedIm;
    std::vector<double> crossEstimate, leading, trailing, lower, upper;
    std::vector<unsigned char> scored;
};

} // namespace Veskar
