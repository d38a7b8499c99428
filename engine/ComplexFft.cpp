#include "ComplexFft.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace Veskar
{
namespace
{
using Double4 = double __attribute__ ((vector_size (32)));
using UnalignedDouble4 = double __attribute__ ((vector_size (32), aligned (8)));

[[gnu::always_inline]] inline UnalignedDouble4& at (double* p)
{
    return *reinterpret_cast<UnalignedDouble4*> (p);
}

[[gnu::always_inline]] inline const UnalignedDouble4& at (const double* p)
{
    return *reinterpret_cast<const UnalignedDouble4*> (p);
}

// Stages of half-length 1 and 2 have the twiddles 1 and -i, whose products are exact. Every
// longer stage runs four butterflies per step.
[[gnu::always_inline]] inline void shortStage (double* re, double* im, int size, int h, bool inTime)
{
    if (h == 1)
    {
        for (int t = 0; t + 1 < size; t += 2)
        {
            const double r = re[t + 1], i = im[t + 1];
            re[t + 1] = re[t] - r;
            im[t + 1] = im[t] - i;
            re[t] += r;
            im[t] += i;
        }
        return;
    }
    for (int t = 0; t + 3 < size; t += 4)
    {
        const double r2 = re[t + 2], i2 = im[t + 2];
        re[t + 2] = re[t] - r2;
        im[t + 2] = im[t] - i2;
        re[t] += r2;
        im[t] += i2;
        // -i x (r + i i) = i - i r, applied to b in time, to a - b in frequency.
        if (inTime)
        {
            const double r3 = im[t + 3], i3 = -re[t + 3];
            re[t + 3] = re[t + 1] - r3;
            im[t + 3] = im[t + 1] - i3;
            re[t + 1] += r3;
            im[t + 1] += i3;
        }
        else
        {
            const double dr = re[t + 1] - re[t + 3], di = im[t + 1] - im[t + 3];
            re[t + 1] += re[t + 3];
            im[t + 1] += im[t + 3];
            re[t + 3] = di;
            im[t + 3] = -dr;
        }
    }
}

// Butterflies (a, b) -> (a + w b, a - w b).
[[gnu::always_inline]] inline void timeStage (double* re, double* im, int size, int h, const double* wr, const double* wi)
{
    for (int start = 0; start < size; start += 2 * h)
        for (int j = 0; j < h; j += 4)
        {
            double* r0 = re + start + j;
            double* i0 = im + start + j;
            const Double4 cr = at (wr + j), ci = at (wi + j);
            const Double4 xr = at (r0 + h), xi = at (i0 + h);
            const Double4 ar = at (r0), ai = at (i0);
            const Double4 tr = cr * xr - ci * xi;
            const Double4 ti = cr * xi + ci * xr;
            at (r0 + h) = ar - tr;
            at (i0 + h) = ai - ti;
            at (r0) = ar + tr;
            at (i0) = ai + ti;
        }
}

// Butterflies (a, b) -> (a + b, (a - b) w).
[[gnu::always_inline]] inline void frequencyStage (double* re, double* im, int size, int h, const double* wr, const double* wi)
{
    for (int start = 0; start < size; start += 2 * h)
        for (int j = 0; j < h; j += 4)
        {
            double* r0 = re + start + j;
            double* i0 = im + start + j;
            const Double4 cr = at (wr + j), ci = at (wi + j);
            const Double4 ar = at (r0), ai = at (i0);
            const Double4 br = at (r0 + h), bi = at (i0 + h);
            const Double4 dr = ar - br, di = ai - bi;
            at (r0) = ar + br;
            at (i0) = ai + bi;
            at (r0 + h) = cr * dr - ci * di;
            at (i0 + h) = cr * di + ci * dr;
        }
}

[[gnu::always_inline]] inline void decimateInTime (double* re, double* im, int size, const double* twRe, const double* twIm)
{
    for (int h = 1; h < size; h *= 2)
        if (h < 4)
            shortStage (re, im, size, h, true);
        else
            timeStage (re, im, size, h, twRe + h, twIm + h);
}

[[gnu::always_inline]] inline void decimateInFrequency (double* re, double* im, int size, const double* twRe, const double* twIm)
{
    for (int h = size / 2; h >= 1; h /= 2)
        if (h < 4)
            shortStage (re, im, size, h, false);
        else
            frequencyStage (re, im, size, h, twRe + h, twIm + h);
}

void timePortable (double* re, double* im, int size, const double* twRe, const double* twIm)
{
    decimateInTime (re, im, size, twRe, twIm);
}

void frequencyPortable (double* re, double* im, int size, const double* twRe, const double* twIm)
{
    decimateInFrequency (re, im, size, twRe, twIm);
}

#if defined(__x86_64__) || defined(__i386__)
// AVX2 without FMA: the same roundings, four lanes wide.
[[gnu::target ("avx2")]] void timeAvx2 (double* re, double* im, int size, const double* twRe, const double* twIm)
{
    decimateInTime (re, im, size, twRe, twIm);
}

[[gnu::target ("avx2")]] void frequencyAvx2 (double* re, double* im, int size, const double* twRe, const double* twIm)
{
    decimateInFrequency (re, im, size, twRe, twIm);
}
#endif
} // namespace

ComplexFft::ComplexFft (int maxOrder, InstructionSet set)
    : largestOrder (maxOrder),
      twiddleRe (std::size_t { 1 } << maxOrder),
      twiddleIm (std::size_t { 1 } << maxOrder),
      useAvx2 (set != InstructionSet::portable)
{

    const int size = 1 << maxOrder;
    for (int h = 4; h < size; h *= 2)
        for (int j = 0; j < h; ++j)
        {
            const double angle = std::numbers::pi * j / h;
            twiddleRe[static_cast<std::size_t> (h + j)] = std::cos (angle);
            twiddleIm[static_cast<std::size_t> (h + j)] = -std::sin (angle);
        }
}

void ComplexFft::forwardToBitReversed (double* re, double* im, int order) const
{
#if defined(__x86_64__) || defined(__i386__)
    if (useAvx2)
        return frequencyAvx2 (re, im, 1 << order, twiddleRe.data(), twiddleIm.data());
#endif
    frequencyPortable (re, im, 1 << order, twiddleRe.data(), twiddleIm.data());
}

void ComplexFft::forwardFromBitReversed (double* re, double* im, int order) const
{
#if defined(__x86_64__) || defined(__i386__)
    if (useAvx2)
        return timeAvx2 (re, im, 1 << order, twiddleRe.data(), twiddleIm.data());
#endif
    timePortable (re, im, 1 << order, twiddleRe.data(), twiddleIm.data());
}

// Error bound, following Higham, Accuracy and Stability of Numerical Algorithms (2nd ed.),
// Theorem 24.2, for both flavours. u is the unit roundoff, |w^ - w| <= mu for every computed
// twiddle w^, and no fused multiply-add rounds differently (this unit has contraction off).
// - One stage is y = A x with A/sqrt(2) unitary (butterflies a + w b, a - w b in time;
//   a + b, (a - b) w in frequency; |w| = 1).
// - Each computed butterfly output is within eta = mu + gamma4 (sqrt(2) + mu), gamma4 =
//   4u / (1 - 4u), of its exact value relative to |a + w b| (Higham's Lemma 3.5 for the complex
//   product, one rounding for the sum), respectively relative to |a + b| and |a - b|: a - b
//   rounds by u, the product by sqrt(2) gamma2 |d^||w^|, the twiddle by mu |d|, and
//   u + sqrt(2) gamma2 (1 + u) <= sqrt(2) gamma4. So ||y^ - A x^|| <= eta ||A x^||, stages with
//   the exact twiddles 1 and -i included.
// - Over t = log2 N stages: ||y^ - y|| <= ((1 + eta)^t - 1) 2^(t/2) ||x|| = ((1 + eta)^t - 1) ||y||
//   <= t eta / (1 - t eta) ||y||.
// Twiddles: the angle pi j / h is two roundings from the true one (pi and the product; dividing
// by h is exact), an error below 2 pi u; cos and sin add at most one ulp (glibc and Apple's libm
// document below one). Each part is then within 2 pi u + u < 8u, the complex value within
// 8 sqrt(2) u < 12u; mu = 32u leaves room for a libm a few ulps worse.
double ComplexFft::relativeErrorBound (int order)
{
    constexpr double u = std::numeric_limits<double>::epsilon() / 2.0;
    constexpr double mu = 32.0 * u;
    constexpr double gamma4 = 4.0 * u / (1.0 - 4.0 * u);
    const double eta = mu + gamma4 * (std::numbers::sqrt2 + mu);
    const double t = order;
    // Factor 2 of slack: far above the rounding of this very expression.
    return 2.0 * t * eta / (1.0 - t * eta);
}

} // namespace Veskar
