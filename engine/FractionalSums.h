#pragma once

#include "InstructionSet.h"

#include <cstdint>

namespace Veskar
{

/** Correlation sums around one lag c, in a single pass over the arrays: the three integer lags
    c - 1, c and c + 1, and the eleven fractional offsets c + k / 10 (k = -5 .. +5) that refine c,
    with the target read between samples by linear interpolation.

    Integer lag L sums boom[i] x lav[i + L], boom[i] squared and lav[i + L] squared over every i
    where both exist. Offset k reads lav at t = i + d (d = c + k / 10) for every i whose floor(t)
    and floor(t) + 1 lie inside the array, and sums boom[i] x v, v squared and boom[i] squared.
    Every sum is accumulated in double in ascending i; the fourteen chains run side by side (SIMD
    lanes) and each keeps its own order and arithmetic, so every sum is bit-identical to the
    one-lag-at-a-time loop.

    Threading: stateless functions; safe from any thread; no allocation, no locks. */
namespace FractionalSums
{

constexpr int offsetCount = 11;

struct Sums
{
    double cross[offsetCount];
    double lavEnergy[offsetCount];
    double boomEnergy[offsetCount];
    // Lags c - 1, c, c + 1.
    double lagCross[3];
    double lagBoomEnergy[3];
    double lagLavEnergy[3];
};

/** Fills `sums` around lag c (offset k at index k + 5). Cost: one pass of 14 chains over
    numSamples. */
using Function = void (*) (const float* boom, const float* lav, std::int64_t numSamples, int c, Sums& sums);

/** The implementation for a supported instruction set. */
Function functionFor (InstructionSet set);

} // namespace FractionalSums
} // namespace Veskar
