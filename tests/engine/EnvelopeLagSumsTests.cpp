// The onset envelopes' lag sums against the plain loops, bit for bit: sparse and dense
// envelopes, the lags at the edge of the range and past it, ranges longer than the envelopes,
// signs and zeros of either sign.

#include "EnvelopeLagSums.h"
#include "support/ReferenceOnsetEvidence.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

using Veskar::EnvelopeLagSums;

namespace
{
::testing::AssertionResult sameBits (const std::vector<double>& fast, const std::vector<double>& plain)
{
    if (fast.size() != plain.size())
        return ::testing::AssertionFailure() << "sizes " << fast.size() << " and " << plain.size();
    for (std::size_t j = 0; j < fast.size(); ++j)
        if (std::bit_cast<std::uint64_t> (fast[j]) != std::bit_cast<std::uint64_t> (plain[j]))
            return ::testing::AssertionFailure() << std::hexfloat << "entry " << j << ": " << fast[j] << " vs " << plain[j];
    return ::testing::AssertionSuccess();
}

/** Entries that are non-zero with probability `density`, of levels spread over many binades (so
    that the order of the additions shows in the rounding); the others are 0, or -0 when
    `withSigns` (which also makes half of the non-zero entries negative). */
std::vector<float> envelope (std::size_t entries, double density, bool withSigns, std::mt19937& random)
{
    std::bernoulli_distribution nonZero (density), negative (withSigns ? 0.5 : 0.0);
    std::uniform_real_distribution<float> level (0.5f, 1.0f);
    std::uniform_int_distribution<int> binade (-30, 30);
    std::vector<float> e (entries);
    for (auto& x : e)
    {
        x = nonZero (random) ? std::ldexp (level (random), binade (random)) : 0.0f;
        if (negative (random))
            x = -x;
    }
    return e;
}
} // namespace

TEST (EnvelopeLagSums, everyLagEqualsThePlainLoopsSumBitForBit)
{
    struct Case
    {
        const char* name;
        std::size_t entries;
        int maxLag;
        double density;
        bool withSigns;
    };
    std::mt19937 random (71);
    for (const auto& c : { Case { "48 kHz, onsets after the floor", 3001, 240, 0.04, false },
                           Case { "48 kHz, every entry non-zero", 3001, 240, 1.0, false },
                           Case { "48 kHz, half the entries", 3001, 240, 0.5, false },
                           Case { "44.1 kHz, onsets", 2757, 220, 0.05, false },
                           Case { "96 kHz, onsets", 6001, 480, 0.04, false },
                           Case { "96 kHz, dense", 6001, 480, 0.7, false },
                           Case { "all zero", 3001, 240, 0.0, false },
                           Case { "range longer than the envelopes", 50, 240, 0.6, false },
                           Case { "one entry, lag 0 only", 1, 0, 1.0, false },
                           Case { "signs and negative zeros", 3001, 240, 0.1, true },
                           Case { "dense, with signs", 700, 300, 0.9, true } })
    {
        EnvelopeLagSums sums (c.entries, c.maxLag);
        for (int call = 0; call < 3; ++call) // each call starts from fresh sums
        {
            const auto boom = envelope (c.entries, c.density, c.withSigns, random);
            const auto lav = envelope (c.entries, c.density, c.withSigns, random);
            EXPECT_TRUE (sameBits (sums.compute (boom, lav), Reference::envelopeLagSums (boom, lav, c.maxLag))) << c.name << ", call " << call;
        }
    }
}

TEST (EnvelopeLagSums, pairsAtTheEdgeLagsCountAndPairsPastThemDoNot)
{
    constexpr std::size_t entries = 3001;
    constexpr int maxLag = 240;
    std::vector<float> boom (entries, 0.0f), lav (entries, 0.0f);
    boom[0] = boom[240] = boom[2760] = boom[3000] = 1.5f;
    lav[0] = lav[240] = lav[2760] = lav[3000] = 0.25f;
    lav[241] = 8.0f; // 241 entries after boom[0]: past the range; 1 entry after boom[240]

    EnvelopeLagSums sums (entries, maxLag);
    const auto& fast = sums.compute (boom, lav);
    EXPECT_TRUE (sameBits (fast, Reference::envelopeLagSums (boom, lav, maxLag)));
    EXPECT_EQ (fast.front(), 0.75);           // lag -240: boom[240] x lav[0], boom[3000] x lav[2760]
    EXPECT_EQ (fast.back(), 0.75);            // lag +240: boom[0] x lav[240], boom[2760] x lav[3000]
    EXPECT_EQ (fast[maxLag], 1.5);            // lag 0: four pairs
    EXPECT_EQ (fast[maxLag + 1], 12.0);       // lag +1: boom[240] x lav[241]
}
