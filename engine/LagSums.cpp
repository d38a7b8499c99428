#include "LagSums.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// This unit is compiled with floating-point contraction allowed: every product here is of two
// floats widened to double, which is exact (24 + 24 significant bits fit in 53), so a fused
// multiply-add rounds exactly like the separate multiply and add, and the AVX2 kernel uses one.

namespace Veskar::LagSums
{
namespace
{
using Double4 = double __attribute__ ((vector_size (32)));
using UnalignedFloat4 = float __attribute__ ((vector_size (16), aligned (4)));

// The lanes' chains finish one by one, each from where the lane loop left it and still in
// ascending order: lane k has n - m0 - k indices, `done` of them already summed.
[[gnu::always_inline]] inline void finishLanes (const float* a, const float* shifted, std::int64_t n, std::int64_t m0, int lanes,
                                                std::int64_t done, double* cross, double* energy)
{
    for (int k = 0; k < lanes; ++k)
    {
        double x = cross[k];
        double e = energy[k];
        for (auto i = done; i < n - m0 - k; ++i)
        {
            const double lead = a[i];
            const double trail = shifted[i + k];
            x += lead * trail;
            e += trail * trail;
        }
        cross[k] = x;
        energy[k] = e;
    }
}

void shiftedSumsPortable (const float* a, const float* c, std::int64_t n, std::int64_t m0, double* crossOut, double* energyOut)
{
    constexpr int vectors = 2;
    Double4 cross[vectors] = {};
    Double4 energy[vectors] = {};
    const float* shifted = c + m0;
    const std::int64_t common = n - m0 - (4 * vectors - 1); // indices every lane has
    for (std::int64_t i = 0; i < common; ++i)
    {
        const double lead = a[i];
#pragma GCC unroll 8
        for (int v = 0; v < vectors; ++v)
        {
            const auto trail = __builtin_convertvector (*reinterpret_cast<const UnalignedFloat4*> (shifted + i + 4 * v), Double4);
            cross[v] += trail * lead;
            energy[v] += trail * trail;
        }
    }
    std::memcpy (crossOut, cross, sizeof cross);
    std::memcpy (energyOut, energy, sizeof energy);
    finishLanes (a, shifted, n, m0, 4 * vectors, std::max<std::int64_t> (common, 0), crossOut, energyOut);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target ("avx2,fma")]] void shiftedSumsAvx2 (const float* a, const float* c, std::int64_t n, std::int64_t m0,
                                                  double* crossOut, double* energyOut)
{
    __m256d x0 = _mm256_setzero_pd(), x1 = x0, x2 = x0, x3 = x0;
    __m256d e0 = x0, e1 = x0, e2 = x0, e3 = x0;
    const float* shifted = c + m0;
    const std::int64_t common = n - m0 - 15;
    for (std::int64_t i = 0; i < common; ++i)
    {
        const __m256d lead = _mm256_set1_pd (a[i]);
        const float* t = shifted + i;
        const __m256d t0 = _mm256_cvtps_pd (_mm_loadu_ps (t));
        const __m256d t1 = _mm256_cvtps_pd (_mm_loadu_ps (t + 4));
        const __m256d t2 = _mm256_cvtps_pd (_mm_loadu_ps (t + 8));
        const __m256d t3 = _mm256_cvtps_pd (_mm_loadu_ps (t + 12));
        x0 = _mm256_fmadd_pd (t0, lead, x0);
        x1 = _mm256_fmadd_pd (t1, lead, x1);
        x2 = _mm256_fmadd_pd (t2, lead, x2);
        x3 = _mm256_fmadd_pd (t3, lead, x3);
        e0 = _mm256_fmadd_pd (t0, t0, e0);
        e1 = _mm256_fmadd_pd (t1, t1, e1);
        e2 = _mm256_fmadd_pd (t2, t2, e2);
        e3 = _mm256_fmadd_pd (t3, t3, e3);
    }
    _mm256_storeu_pd (crossOut, x0);
    _mm256_storeu_pd (crossOut + 4, x1);
    _mm256_storeu_pd (crossOut + 8, x2);
    _mm256_storeu_pd (crossOut + 12, x3);
    _mm256_storeu_pd (energyOut, e0);
    _mm256_storeu_pd (energyOut + 4, e1);
    _mm256_storeu_pd (energyOut + 8, e2);
    _mm256_storeu_pd (energyOut + 12, e3);
    finishLanes (a, shifted, n, m0, 16, std::max<std::int64_t> (common, 0), crossOut, energyOut);
}
#endif
} // namespace

Kernel selectKernel()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return { shiftedSumsAvx2, 16 };
#endif
    return { shiftedSumsPortable, 8 };
}

} // namespace Veskar::LagSums
