/*
 * Checks each LagSums kernel the host can run against plain loops bit for bit, and the
 * leading-energy helper against a running sum of squares. One shiftedSums call fills one lane per
 * lag, m0 through m0 + lanes - 1, with the cross sum of a against t shifted by that lag and the
 * energy of the shifted t.
 */
#include "LagSums.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

using namespace Veskar;

namespace
{
bool sameBits (double a, double b)
{
    return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b);
}

const InstructionSet allSets[] = { InstructionSet::portable, InstructionSet::avx2, InstructionSet::avx512 };
} // namespace

TEST (LagSums, everyKernelGivesEachLagThePlainLoopsSumsBitForBit)
{
    std::mt19937 random (31);
    for (const auto set : allSets)
    {
        if (! isSupported (set))
            continue;
        const auto kernel = LagSums::kernelFor (set);
        for (int c = 0; c < 200; ++c)
        {
            const auto n = static_cast<std::int64_t> (1 + random() % 300);
            const auto a = TestSignals::whiteNoise (static_cast<std::size_t> (n), static_cast<std::uint32_t> (random()));
            const auto t = TestSignals::whiteNoise (static_cast<std::size_t> (n), static_cast<std::uint32_t> (random()), 3.0f);
            // m0 lies in [0, n), so lanes whose lag reaches n have empty loops and must read
            // exactly zero: with n 3 and m0 2, only lane 0 gets a pair.
            const auto m0 = static_cast<std::int64_t> (random() % static_cast<std::uint64_t> (n));
            double cross[LagSums::maxLanes], energy[LagSums::maxLanes];
            kernel.shiftedSums (a.data(), t.data(), n, m0, cross, energy);
            for (int k = 0; k < kernel.lanes; ++k)
            {
                double plainCross = 0.0, plainEnergy = 0.0;
                for (std::int64_t i = 0; i < n - m0 - k; ++i)
                {
                    const double x = a[static_cast<std::size_t> (i)], y = t[static_cast<std::size_t> (i + m0 + k)];
                    plainCross += x * y;
                    plainEnergy += y * y;
                }
                EXPECT_TRUE (sameBits (cross[k], plainCross) && sameBits (energy[k], plainEnergy))
                    << "set " << static_cast<int> (set) << ", n " << n << ", lag " << m0 + k;
            }
        }
    }
}

TEST (LagSums, leadingEnergyReadsTheAscendingPrefixSums)
{
    const auto a = TestSignals::whiteNoise (100, 5);
    LagSums::LeadingEnergy leading (a.data());
    double plain = 0.0;
    // upTo(k) must equal the first k squares added from index 0 upward, so upTo(0) is zero and
    // upTo(100) covers all of a; the plain sum is advanced after each check to stay one entry
    // behind.
    for (std::int64_t k = 0; k <= 100; ++k)
    {
        EXPECT_TRUE (sameBits (leading.upTo (k), plain)) << k;
        if (k < 100)
            plain += static_cast<double> (a[static_cast<std::size_t> (k)]) * a[static_cast<std::size_t> (k)];
    }
}
