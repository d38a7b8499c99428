#pragma once

#include <cstdint>

namespace Veskar
{

/** Correlation sums of the eleven fractional offsets lag + k / 10 (k = -5 .. +5) that refine an
    integer lag, with the target read between samples by linear interpolation.

    Offset k reads lav at t = i + d (d = lag + k / 10) for every i whose floor(t) and floor(t) + 1
    lie inside the array, and adds boom[i] x v, v squared and boom[i] squared in ascending i.
    The eleven chains run side by side (SIMD lanes across offsets); each keeps its own order and
    arithmetic, so every sum is bit-identical to the one-offset-at-a-time loop.

    Threading: stateless functions; safe from any thread; no allocation, no locks. */
namespace FractionalSums
{

constexpr int offsetCount = 11;

struct Sums
{
    double cross[offsetCount];
    double lavEnergy[offsetCount];
    double boomEnergy[offsetCount];
};

/** Fills `sums` for the offsets around `lag` (index k + 5 for offset k). Cost: 11 x numSamples
    interpolations and multiply-adds. */
using Function = void (*) (const float* boom, const float* lav, std::int64_t numSamples, int lag, Sums& sums);

/** The fastest implementation this processor runs (chosen once, by the caller's constructor). */
Function select();

} // namespace FractionalSums
} // namespace Veskar
