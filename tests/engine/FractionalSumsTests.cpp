/*
 * Checks every fractional-sums function the host can run against plain scalar loops, bit for bit.
 * For a centre lag c, one call fills eleven fractional lags from c - 0.5 to c + 0.5 in tenths and
 * the three integer lags c - 1, c and c + 1. Each entry is compared with plainFractional or
 * plainInteger at that lag, and instruction sets the host lacks are skipped.
 */
#include "FractionalSums.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

using namespace Veskar;

namespace
{
// Compares bit patterns, so a sum that differs only in its last bit, or +0 against -0, fails where
// == would pass.
bool sameBits (double a, double b)
{
    return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b);
}

struct PlainSums
{
    double cross = 0.0, lavEnergy = 0.0, boomEnergy = 0.0;
};

// The plain loop of one fractional lag, floor and all.
PlainSums plainFractional (const std::vector<float>& boom, const std::vector<float>& lav, double lag)
{
    PlainSums s;
    const auto n = static_cast<std::int64_t> (boom.size());
    for (std::int64_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) + lag;
        const double f = std::floor (t);
        // A boom sample counts only when both lav neighbours exist: with n 4 and lag 2.5, i 0
        // reads lav[2] and lav[3], while i 1 has f 3 and f + 1 = 4 is out of range, so it is
        // skipped.
        if (f < 0.0 || f + 1.0 >= static_cast<double> (n))
            continue;
        const auto index = static_cast<std::size_t> (f);
        // The step is taken in float and only then widened, so its float rounding is part of the
        // value the sums must match.
        const float step = lav[index + 1] - lav[index];
        const double v = static_cast<double> (lav[index]) + static_cast<double> (step) * (t - f);
        const double b = boom[static_cast<std::size_t> (i)];
        s.cross += b * v;
        s.lavEnergy += v * v;
        s.boomEnergy += b * b;
    }
    return s;
}

PlainSums plainInteger (const std::vector<float>& boom, const std::vector<float>& lav, std::int64_t lag)
{
    PlainSums s;
    const auto n = static_cast<std::int64_t> (boom.size());
    // The bounds keep i + lag inside lav: with n 5 and lag -2, i runs from 2 to 4 and reads lav[0]
    // to lav[2].
    for (auto i = std::max<std::int64_t> (0, -lag); i < std::min (n, n - lag); ++i)
    {
        const double b = boom[static_cast<std::size_t> (i)], l = lav[static_cast<std::size_t> (i + lag)];
        s.cross += b * l;
        s.boomEnergy += b * b;
        s.lavEnergy += l * l;
    }
    return s;
}
} // namespace

TEST (FractionalSums, everyImplementationGivesThePlainLoopsSumsAtEveryCentre)
{
    std::mt19937 random (17);
    for (const auto set : { InstructionSet::portable, InstructionSet::avx2, InstructionSet::avx512 })
    {
        if (! isSupported (set))
            continue;
        const auto sumsAround = FractionalSums::functionFor (set);
        for (int n = 1; n <= 40; n += 3)
        {
            const auto boom = TestSignals::whiteNoise (static_cast<std::size_t> (n), static_cast<std::uint32_t> (random()));
            const auto lav = TestSignals::whiteNoise (static_cast<std::size_t> (n), static_cast<std::uint32_t> (random()), 2.0f);
            // Centres reach three past each end, where no pair overlaps and every sum must stay at
            // the empty loop's zero.
            for (int c = -n - 3; c <= n + 3; ++c)
            {
                FractionalSums::Sums sums;
                sumsAround (boom.data(), lav.data(), n, c, sums);
                for (int k = -5; k <= 5; ++k)
                {
                    const auto plain = plainFractional (boom, lav, c + static_cast<double> (k) / 10.0);
                    // Offset k goes to slot k + 5, so slot 0 holds c - 0.5 and slot 10 holds c +
                    // 0.5.
                    const auto j = static_cast<std::size_t> (k + 5);
                    EXPECT_TRUE (sameBits (sums.cross[j], plain.cross) && sameBits (sums.lavEnergy[j], plain.lavEnergy)
                                 && sameBits (sums.boomEnergy[j], plain.boomEnergy))
                        << "set " << static_cast<int> (set) << ", n " << n << ", centre " << c << ", offset " << k;
                }
                for (int j = 0; j < 3; ++j)
                {
                    // Slot j holds integer lag c - 1 + j.
                    const auto plain = plainInteger (boom, lav, c - 1 + j);
                    EXPECT_TRUE (sameBits (sums.lagCross[j], plain.cross) && sameBits (sums.lagLavEnergy[j], plain.lavEnergy)
                                 && sameBits (sums.lagBoomEnergy[j], plain.boomEnergy))
                        << "set " << static_cast<int> (set) << ", n " << n << ", lag " << c - 1 + j;
                }
            }
        }
    }
}
