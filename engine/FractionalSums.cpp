#include "FractionalSums.h"

#include <algorithm>

// Contraction must stay off here: the interpolated values are rounded, so a fused multiply-add
// would change the sums.

namespace Veskar::FractionalSums
{
namespace
{
using Double4 = double __attribute__ ((vector_size (32)));

// One group of offsets whose reading positions share their integer part: for every i,
// floor(i + d) = i + base. That holds for the offsets k < 0 with base = lag - 1 and for k >= 0
// with base = lag, because fl(i + d) lies at least 0.1 - ulp(i + |d|) below the next integer,
// and i + |d| < 2^46 for any array that fits in memory. So t - floor(t) is t - (i + base),
// computed from the same t the plain loop computes.
template <int Lanes>
[[gnu::always_inline]] inline void groupSums (const float* boom, const float* lav, std::int64_t n, std::int64_t base,
                                              const double* offsets, double* crossOut, double* lavEnergyOut,
                                              double& boomEnergyOut)
{
    constexpr int vectors = (Lanes + 3) / 4;
    Double4 d[vectors];
    for (int k = 0; k < 4 * vectors; ++k)
        d[k / 4][k % 4] = offsets[std::min (k, Lanes - 1)];

    Double4 cross[vectors] = {};
    Double4 lavEnergy[vectors] = {};
    double boomEnergy = 0.0;

    const auto first = std::max<std::int64_t> (0, -base);
    const auto end = std::min<std::int64_t> (n, n - 1 - base);
    for (auto i = first; i < end; ++i)
    {
        const auto f = i + base;
        const float step = lav[f + 1] - lav[f];
        const double left = lav[f];
        const double slope = step;
        const double position = static_cast<double> (i);
        const double floorPosition = static_cast<double> (f);
        const double b = boom[i];
        boomEnergy += b * b;
#pragma GCC unroll 8
        for (int v = 0; v < vectors; ++v)
        {
            const Double4 t = position + d[v];
            const Double4 value = left + slope * (t - floorPosition);
            cross[v] += b * value;
            lavEnergy[v] += value * value;
        }
    }

    for (int k = 0; k < Lanes; ++k)
    {
        crossOut[k] = cross[k / 4][k % 4];
        lavEnergyOut[k] = lavEnergy[k / 4][k % 4];
    }
    boomEnergyOut = boomEnergy;
}

[[gnu::always_inline]] inline void allSums (const float* boom, const float* lav, std::int64_t n, int lag, Sums& sums)
{
    double offsets[offsetCount];
    for (int k = -5; k <= 5; ++k)
        offsets[k + 5] = lag + static_cast<double> (k) / 10.0;

    double below = 0.0, above = 0.0;
    groupSums<5> (boom, lav, n, std::int64_t { lag } - 1, offsets, sums.cross, sums.lavEnergy, below);
    groupSums<6> (boom, lav, n, lag, offsets + 5, sums.cross + 5, sums.lavEnergy + 5, above);
    for (int k = 0; k < offsetCount; ++k)
        sums.boomEnergy[k] = k < 5 ? below : above;
}

void sumsPortable (const float* boom, const float* lav, std::int64_t n, int lag, Sums& sums)
{
    allSums (boom, lav, n, lag, sums);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target ("avx2")]] void sumsAvx2 (const float* boom, const float* lav, std::int64_t n, int lag, Sums& sums)
{
    allSums (boom, lav, n, lag, sums);
}
#endif
} // namespace

Function select()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2"))
        return sumsAvx2;
#endif
    return sumsPortable;
}

} // namespace Veskar::FractionalSums
