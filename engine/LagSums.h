#pragma once

#include "InstructionSet.h"

#include <cstdint>

namespace Veskar
{

/** Exact correlation sums of many lags at once.

    For a lag m >= 0 between a leading array a and a trailing array c (both n samples) the sums
    run over i = 0 .. n - m - 1: cross = sum of a[i] x c[i + m], shifted energy = sum of
    c[i + m] squared, leading energy = sum of a[i] squared, each accumulated in double in
    ascending i. A negative lag of the estimator is the positive lag of the swapped arrays (the
    products are exact, so swapping their factors changes no bit).

    The kernels keep each lag's own ascending chain and run several lags side by side (SIMD lanes
    across lags), so every lag's sums are bit-identical to a one-lag-at-a-time loop.

    Threading: stateless functions; safe from any thread; no allocation, no locks. */
namespace LagSums
{

/** Upper bound of the lanes any kernel computes per call. */
constexpr int maxLanes = 32;

/** Computes `lanes` consecutive lags m0 .. m0 + lanes - 1 of (a, c), with 0 <= m0 < n. A lane whose
    lag reaches n gets zero sums. Cost: about (n - m0) x lanes multiply-adds. */
using ShiftedSumsFunction = void (*) (const float* a, const float* c, std::int64_t n, std::int64_t m0,
                                      double* cross, double* shiftedEnergy);

struct Kernel
{
    ShiftedSumsFunction shiftedSums;
    int lanes;
};

/** The kernel for a supported instruction set. */
Kernel kernelFor (InstructionSet set);

/** Running sum of a[i] squared in ascending i, read at increasing end indices. The reading at k
    equals the leading energy of the lag n - k bit for bit. */
class LeadingEnergy
{
public:
    explicit LeadingEnergy (const float* samples) : a (samples) {}

    /** Sum of a[0 .. k - 1] squared; k must not decrease between calls. */
    double upTo (std::int64_t k)
    {
        for (; position < k; ++position)
        {
            const double s = a[position];
            sum += s * s;
        }
        return sum;
    }

private:
    const float* a;
    std::int64_t position = 0;
    double sum = 0.0;
};

} // namespace LagSums
} // namespace Veskar
