#pragma once

#include "InstructionSet.h"

#include <vector>

namespace Veskar
{

/** Radix-2 complex FFT in double precision on split real and imaginary arrays, in place, for
    every power-of-two size up to the one it was built for, in two flavours that need no
    reordering between them: decimation in frequency takes natural order and leaves the
    spectrum in bit-reversed order; decimation in time takes bit-reversed order and leaves
    natural order. Both compute X[k] = sum of x[t] e^(-2 pi i k t / N), unnormalised.

    Its accuracy is bounded (see relativeErrorBound), which is what lets the delay search use it
    to screen lags before scoring the few that matter exactly.

    Threading: immutable after construction (the constructor allocates the twiddle table);
    transforms may run concurrently on different arrays; no allocation, no locks.
    Cost: about 5 N log2 N flops per transform. */
class ComplexFft
{
public:
    explicit ComplexFft (int maxOrder, InstructionSet set = fastestInstructionSet());

    int maxOrder() const { return largestOrder; }

    /** Natural-order input, bit-reversed output (N = 2^order). */
    void forwardToBitReversed (double* re, double* im, int order) const;

    /** Bit-reversed input, natural-order output (N = 2^order). */
    void forwardFromBitReversed (double* re, double* im, int order) const;

    /** Bound on ||computed - exact||_2 / ||exact||_2 of either transform of 2^order points. */
    static double relativeErrorBound (int order);

private:
    int largestOrder;
    std::vector<double> twiddleRe, twiddleIm; // stage of half-length h at [h, 2h): e^(-i pi j / h)
    bool useAvx2;
};

} // namespace Veskar
