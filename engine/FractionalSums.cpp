#include "FractionalSums.h"

#include <algorithm>

// Contraction must stay off here: the interpolated values are rounded, so a fused multiply-add
// would change the sums.

namespace Veskar::FractionalSums
{
namespace
{
using Double4 = double __attribute__ ((vector_size (32)));

// Reading positions: for every i, floor(i + d) = i + c - 1 for the offsets k < 0 and i + c for
// k >= 0, because fl(i + d) lies at least 0.1 - ulp(i + |d|) below the next integer and
// i + |d| < 2^46 for any array that fits in memory. So t - floor(t) is t - (i + c - 1) or
// t - (i + c), computed from the same t the plain loop computes.
struct Range
{
    std::int64_t first, end;
    bool contains (std::int64_t i) const { return i >= first && i < end; }
};

struct Layout
{
    std::int64_t c;
    double offsets[offsetCount];
    Range below, above; // offsets k < 0 read from i + c - 1, k >= 0 from i + c
    Range lags[3];      // c - 1, c, c + 1
};

Layout layoutFor (std::int64_t n, int c)
{
    Layout layout {};
    layout.c = c;
    for (int k = -5; k <= 5; ++k)
        layout.offsets[k + 5] = c + static_cast<double> (k) / 10.0;
    const auto readingRange = [n] (std::int64_t base) { return Range { std::max<std::int64_t> (0, -base), std::min<std::int64_t> (n, n - 1 - base) }; };
    layout.below = readingRange (layout.c - 1);
    layout.above = readingRange (layout.c);
    for (int j = 0; j < 3; ++j)
    {
        const std::int64_t lag = layout.c - 1 + j;
        layout.lags[j] = { std::max<std::int64_t> (0, -lag), std::min<std::int64_t> (n, n - lag) };
    }
    return layout;
}

// One index of one offset: the interpolated target and its two sums, as the plain loop forms them.
[[gnu::always_inline]] inline void offsetStep (const float* boom, const float* lav, std::int64_t i, std::int64_t base,
                                               double d, double& cross, double& lavEnergy)
{
    const auto f = i + base;
    const float step = lav[f + 1] - lav[f];
    const double t = static_cast<double> (i) + d;
    const double v = static_cast<double> (lav[f]) + static_cast<double> (step) * (t - static_cast<double> (f));
    const double b = boom[i];
    cross += b * v;
    lavEnergy += v * v;
}

// Every chain at index i, one after another: for the few indices outside the common range.
[[gnu::always_inline]] inline void scalarIndex (const float* boom, const float* lav, const Layout& layout, std::int64_t i, Sums& s)
{
    const double b = boom[i];
    if (layout.below.contains (i))
    {
        for (int k = 0; k < 5; ++k)
            offsetStep (boom, lav, i, layout.c - 1, layout.offsets[k], s.cross[k], s.lavEnergy[k]);
        s.boomEnergy[0] += b * b;
    }
    if (layout.above.contains (i))
    {
        for (int k = 5; k < offsetCount; ++k)
            offsetStep (boom, lav, i, layout.c, layout.offsets[k], s.cross[k], s.lavEnergy[k]);
        s.boomEnergy[5] += b * b;
    }
    for (int j = 0; j < 3; ++j)
        if (layout.lags[j].contains (i))
        {
            const double l = lav[i + layout.c - 1 + j];
            s.lagCross[j] += b * l;
            s.lagBoomEnergy[j] += b * b;
            s.lagLavEnergy[j] += l * l;
        }
}

[[gnu::always_inline]] inline void allSums (const float* boom, const float* lav, std::int64_t n, int c, Sums& s)
{
    s = {};
    const auto layout = layoutFor (n, c);
    const Range all[] = { layout.below, layout.above, layout.lags[0], layout.lags[1], layout.lags[2] };
    std::int64_t first = n, end = 0, commonFirst = 0, commonEnd = n;
    for (const auto& r : all)
    {
        if (r.first < r.end)
        {
            first = std::min (first, r.first);
            end = std::max (end, r.end);
        }
        commonFirst = std::max (commonFirst, r.first);
        commonEnd = std::min (commonEnd, r.end);
    }
    if (commonFirst >= commonEnd)
        commonFirst = commonEnd = end;

    for (auto i = first; i < commonFirst; ++i)
        scalarIndex (boom, lav, layout, i, s);

    // Lanes: offsets 0-3 read below; offset 4 below and 5-7 above; 8-10 above (the fourth lane
    // repeats offset 10 and is dropped); then lags c - 1, c, c + 1 and, in the fourth lane, the
    // boom energy of the offsets below.
    const double* o = layout.offsets;
    const Double4 dLow = { o[0], o[1], o[2], o[3] }, dMid = { o[4], o[5], o[6], o[7] }, dHigh = { o[8], o[9], o[10], o[10] };
    Double4 crossLow = { s.cross[0], s.cross[1], s.cross[2], s.cross[3] };
    Double4 crossMid = { s.cross[4], s.cross[5], s.cross[6], s.cross[7] };
    Double4 crossHigh = { s.cross[8], s.cross[9], s.cross[10], 0.0 };
    Double4 energyLow = { s.lavEnergy[0], s.lavEnergy[1], s.lavEnergy[2], s.lavEnergy[3] };
    Double4 energyMid = { s.lavEnergy[4], s.lavEnergy[5], s.lavEnergy[6], s.lavEnergy[7] };
    Double4 energyHigh = { s.lavEnergy[8], s.lavEnergy[9], s.lavEnergy[10], 0.0 };
    Double4 lagCross = { s.lagCross[0], s.lagCross[1], s.lagCross[2], 0.0 };
    Double4 lagLavEnergy = { s.lagLavEnergy[0], s.lagLavEnergy[1], s.lagLavEnergy[2], 0.0 };
    Double4 boomEnergies = { s.lagBoomEnergy[0], s.lagBoomEnergy[1], s.lagBoomEnergy[2], s.boomEnergy[0] };
    double aboveBoomEnergy = s.boomEnergy[5];

    // Whole numbers below 2^53 add exactly, so the index and the floors can be counted in double.
    const auto start = static_cast<double> (commonFirst);
    Double4 position = { start, start, start, start };
    Double4 floorBelow = position + static_cast<double> (layout.c - 1);
    for (auto i = commonFirst; i < commonEnd; ++i)
    {
        const float l0 = lav[i + layout.c - 1], l1 = lav[i + layout.c], l2 = lav[i + layout.c + 1];
        const float stepBelow = l1 - l0, stepAbove = l2 - l1;
        const double a0 = l0, a1 = l1, sb = stepBelow, sa = stepAbove;
        const Double4 left0 = { a0, a0, a0, a0 }, left1 = { a1, a1, a1, a1 };
        const Double4 slopeBelow = { sb, sb, sb, sb }, slopeAbove = { sa, sa, sa, sa };
        const Double4 floorAbove = floorBelow + 1.0;
        const double b = boom[i];

        const Double4 valueLow = left0 + slopeBelow * ((position + dLow) - floorBelow);
        // Lane 0 from the first operand, lanes 1-3 from the second (GCC and clang alike).
        const Double4 leftMid = __builtin_shufflevector (left0, left1, 0, 5, 6, 7);
        const Double4 slopeMid = __builtin_shufflevector (slopeBelow, slopeAbove, 0, 5, 6, 7);
        const Double4 floorMid = __builtin_shufflevector (floorBelow, floorAbove, 0, 5, 6, 7);
        const Double4 valueMid = leftMid + slopeMid * ((position + dMid) - floorMid);
        const Double4 valueHigh = left1 + slopeAbove * ((position + dHigh) - floorAbove);
        crossLow += b * valueLow;
        crossMid += b * valueMid;
        crossHigh += b * valueHigh;
        energyLow += valueLow * valueLow;
        energyMid += valueMid * valueMid;
        energyHigh += valueHigh * valueHigh;

        const Double4 lagValues = { a0, a1, static_cast<double> (l2), 0.0 };
        lagCross += b * lagValues;
        lagLavEnergy += lagValues * lagValues;
        boomEnergies += b * b;
        aboveBoomEnergy += b * b;
        position += 1.0;
        floorBelow += 1.0;
    }

    for (int k = 0; k < 4; ++k)
    {
        s.cross[k] = crossLow[k];
        s.cross[4 + k] = crossMid[k];
        s.lavEnergy[k] = energyLow[k];
        s.lavEnergy[4 + k] = energyMid[k];
    }
    for (int k = 0; k < 3; ++k)
    {
        s.cross[8 + k] = crossHigh[k];
        s.lavEnergy[8 + k] = energyHigh[k];
        s.lagCross[k] = lagCross[k];
        s.lagLavEnergy[k] = lagLavEnergy[k];
        s.lagBoomEnergy[k] = boomEnergies[k];
    }
    s.boomEnergy[0] = boomEnergies[3];
    s.boomEnergy[5] = aboveBoomEnergy;

    for (auto i = commonEnd; i < end; ++i)
        scalarIndex (boom, lav, layout, i, s);

    for (int k = 1; k < offsetCount; ++k)
        if (k != 5)
            s.boomEnergy[k] = s.boomEnergy[k < 5 ? 0 : 5];
}

void sumsPortable (const float* boom, const float* lav, std::int64_t n, int c, Sums& sums)
{
    allSums (boom, lav, n, c, sums);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target ("avx2")]] void sumsAvx2 (const float* boom, const float* lav, std::int64_t n, int c, Sums& sums)
{
    allSums (boom, lav, n, c, sums);
}

// The same four-lane arithmetic; AVX-512's 32 registers hold every chain without spilling.
[[gnu::target ("avx2,avx512f,avx512vl")]] void sumsAvx512 (const float* boom, const float* lav, std::int64_t n, int c, Sums& sums)
{
    allSums (boom, lav, n, c, sums);
}
#endif
} // namespace

Function functionFor (InstructionSet set)
{
#if defined(__x86_64__) || defined(__i386__)
    if (set == InstructionSet::avx512)
        return sumsAvx512;
    if (set == InstructionSet::avx2)
        return sumsAvx2;
#endif
    return sumsPortable;
}

} // namespace Veskar::FractionalSums
