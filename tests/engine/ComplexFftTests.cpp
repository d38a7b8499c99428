/*
 * Checks the ComplexFft forward transforms against a direct DFT computed in long double, for every
 * power-of-two size from 2 to 512, with the portable and AVX2 instruction sets and with input in
 * natural or bit-reversed order. The helper `reversed` places samples, or reads bins, in whatever
 * order each transform expects. The error measure is the square root of the summed squared error
 * over the summed squared exact magnitudes, so it is relative to the whole spectrum rather than to
 * each bin.
 */
#include "ComplexFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{
// Reverses the lowest `order` bits of index and ignores any higher bits; for example, index 1 with
// order 3 (001) gives 4 (100), and index 6 gives 3.
int reversed (int index, int order)
{
    int r = 0;
    for (int bit = 0; bit < order; ++bit)
        r |= ((index >> bit) & 1) << (order - 1 - bit);
    return r;
}
} // namespace

TEST (ComplexFft, bothFlavoursStayWithinTheStatedErrorBound)
{
    // Against a direct DFT in long double, for every size up to 2^9, with one large component
    // every seventh sample so that the spectrum spans many magnitudes.
    std::mt19937 random (8);
    std::normal_distribution<double> normal;
    for (int order = 1; order <= 9; ++order)
    {
        const int size = 1 << order;
        const auto count = static_cast<std::size_t> (size);
        std::vector<double> inRe (count), inIm (count);
        for (std::size_t t = 0; t < count; ++t)
        {
            inRe[t] = normal (random);
            inIm[t] = t % 7 == 0 ? 1e6 : normal (random);
        }

        std::vector<long double> exactRe (count), exactIm (count);
        long double normSquared = 0;
        for (int k = 0; k < size; ++k)
        {
            long double sumRe = 0, sumIm = 0;
            for (int t = 0; t < size; ++t)
            {
                // k*t is reduced modulo size before it is scaled, so the angle stays within one
                // turn and cos and sin are taken of a small argument; for example, with size 8, k
                // 3 and t 5, the product 15 becomes 7.
                const long double angle = -2.0L * std::numbers::pi_v<long double> * ((static_cast<long long> (k) * t) % size) / size;
                const auto ts = static_cast<std::size_t> (t);
                sumRe += inRe[ts] * std::cos (angle) - inIm[ts] * std::sin (angle);
                sumIm += inRe[ts] * std::sin (angle) + inIm[ts] * std::cos (angle);
            }
            exactRe[static_cast<std::size_t> (k)] = sumRe;
            exactIm[static_cast<std::size_t> (k)] = sumIm;
            // The energy of the exact spectrum, used below as the denominator of the relative
            // error.
            normSquared += sumRe * sumRe + sumIm * sumIm;
        }

        for (const auto set : { Veskar::InstructionSet::portable, Veskar::InstructionSet::avx2 })
        for (const bool fromBitReversed : { false, true })
        {
            // Any set that isSupported rejects is skipped, so on such a machine only the portable
            // transform is checked.
            if (! Veskar::isSupported (set))
                continue;
            // The transform is built for order 9 and is then called with every smaller order, so
            // one object has to serve all sizes up to the one it was built for.
            const Veskar::ComplexFft fft (9, set);
            std::vector<double> re (count), im (count);
            for (int t = 0; t < size; ++t)
            {
                // In from-bit-reversed mode the input is permuted before the call; with order 3,
                // sample 1 goes to slot 4.
                const auto slot = static_cast<std::size_t> (fromBitReversed ? reversed (t, order) : t);
                re[slot] = inRe[static_cast<std::size_t> (t)];
                im[slot] = inIm[static_cast<std::size_t> (t)];
            }
            if (fromBitReversed)
                fft.forwardFromBitReversed (re.data(), im.data(), order);
            else
                fft.forwardToBitReversed (re.data(), im.data(), order);

            long double errorSquared = 0;
            for (int k = 0; k < size; ++k)
            {
                // The to-bit-reversed output holds bin k at slot reversed(k), while the
                // from-bit-reversed output is in natural order.
                const auto slot = static_cast<std::size_t> (fromBitReversed ? k : reversed (k, order));
                const long double dRe = re[slot] - exactRe[static_cast<std::size_t> (k)];
                const long double dIm = im[slot] - exactIm[static_cast<std::size_t> (k)];
                errorSquared += dRe * dRe + dIm * dIm;
            }
            const double relative = static_cast<double> (std::sqrt (errorSquared / normSquared));
            // Two checks apply: the bound the class states for this order, and a fixed ceiling of
            // 1e-14 that holds for every order.
            EXPECT_LE (relative, Veskar::ComplexFft::relativeErrorBound (order))
                << "order " << order << ", from bit-reversed " << fromBitReversed << ", set " << static_cast<int> (set);
            EXPECT_LT (relative, 1e-14) << "order " << order;
        }
    }
}
