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
// Lanes / 4 vectors of four lags each; every vector keeps two accumulators (cross and energy).
template <int Vectors>
[[gnu::target ("avx2,fma"), gnu::always_inline]] inline void shiftedSumsX86 (const float* a, const float* c, std::int64_t n, std::int64_t m0,
                                                   double* crossOut, double* energyOut)
{
    __m256d x[Vectors], e[Vectors];
    for (int v = 0; v < Vectors; ++v)
        x[v] = e[v] = _mm256_setzero_pd();
    const float* shifted = c + m0;
    const std::int64_t common = n - m0 - (4 * Vectors - 1);
    for (std::int64_t i = 0; i < common; ++i)
    {
        const __m256d lead = _mm256_set1_pd (a[i]);
#pragma GCC unroll 8
        for (int v = 0; v < Vectors; ++v)
        {
            const __m256d trail = _mm256_cvtps_pd (_mm_loadu_ps (shifted + i + 4 * v));
            x[v] = _mm256_fmadd_pd (trail, lead, x[v]);
            e[v] = _mm256_fmadd_pd (trail, trail, e[v]);
        }
    }
    for (int v = 0; v < Vectors; ++v)
    {
        _mm256_storeu_pd (crossOut + 4 * v, x[v]);
        _mm256_storeu_pd (energyOut + 4 * v, e[v]);
    }
    finishLanes (a, shifted, n, m0, 4 * Vectors, std::max<std::int64_t> (common, 0), crossOut, energyOut);
}

[[gnu::target ("avx2,fma")]] void shiftedSumsAvx2 (const float* a, const float* c, std::int64_t n, std::int64_t m0,
                                                  double* crossOut, double* energyOut)
{
    shiftedSumsX86<4> (a, c, n, m0, crossOut, energyOut);
}

// AVX-512's 32 vector registers hold twice the accumulators, on the same 256-bit vectors.
[[gnu::target ("avx2,fma,avx512f,avx512vl")]] void shiftedSumsAvx512 (const float* a, const float* c, std::int64_t n,
                                                                     std::int64_t m0, double* crossOut, double* energyOut)
{
    shiftedSumsX86<8> (a, c, n, m0, crossOut, energyOut);
}
#endif
} // namespace

Kernel kernelFor (InstructionSet set)
{
#if defined(__x86_64__) || defined(__i386__)
    if (set == InstructionSet::avx512)
        return { shiftedSumsAvx512, 32 };
    if (set == InstructionSet::avx2)
        return { shiftedSumsAvx2, 16 };
#endif
    return { shiftedSumsPortable, 8 };
}

} // namespace Veskar::LagSums
