#include "CorrelationScreen.h"
#include "support/ReferenceDelayEstimator.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

using Veskar::CorrelationScreen;

namespace
{
#ifdef NDEBUG
constexpr int caseScale = 10;
#else
constexpr int caseScale = 1;
#endif

// Checks every lag of the span: whether it has a score, the exact leading energy, and that the
// plain score lies inside the bounds. Returns the widest interval among the lags that pair at
// least half of the samples.
double checkSpan (CorrelationScreen& screen, const std::vector<float>& boom, const std::vector<float>& lav,
                  std::int64_t first, int count, bool absolute)
{
    const auto n = static_cast<std::int64_t> (boom.size());
    EXPECT_TRUE (screen.screen (boom.data(), lav.data(), n, first, count, absolute));
    double widest = 0.0;
    for (int j = 0; j < count; ++j)
    {
        const auto lag = first + j;
        const auto plain = Reference::scoreLag (boom.data(), lav.data(), n, lag);
        EXPECT_EQ (screen.hasScore (j), plain.valid) << "lag " << lag;
        if (! plain.valid || ! screen.hasScore (j))
            continue;

        double leading = 0.0;
        for (std::int64_t i = 0; i < n - (lag < 0 ? -lag : lag); ++i)
        {
            const double s = lag >= 0 ? boom[static_cast<std::size_t> (i)] : lav[static_cast<std::size_t> (i)];
            leading += s * s;
        }
        EXPECT_EQ (std::bit_cast<std::uint64_t> (screen.leadingEnergy (j)), std::bit_cast<std::uint64_t> (leading)) << "lag " << lag;

        const double score = absolute ? std::abs (plain.correlation) : plain.correlation;
        EXPECT_LE (screen.lowerBound (j), score) << "lag " << lag;
        EXPECT_GE (screen.upperBound (j), score) << "lag " << lag;
        if (2 * std::abs (lag) <= n)
            widest = std::max (widest, screen.upperBound (j) - screen.lowerBound (j));
    }
    return widest;
}
} // namespace

TEST (CorrelationScreen, boundsHoldThePlainScoreOfEveryLagAndAreTightOnBroadbandMaterial)
{
    std::mt19937 random (1);
    CorrelationScreen screen (1921);
    for (int c = 0; c < 2 * caseScale; ++c)
    {
        const std::size_t n = 500 + random() % 6000;
        const auto boom = TestSignals::whiteNoise (n, static_cast<std::uint32_t> (random()));
        const auto lav = TestSignals::delayed (boom, static_cast<double> (random() % 600) - 300.0 + 0.3);
        const bool absolute = c % 2 == 1;
        const int count = 1 + static_cast<int> (random() % 1921);
        const auto first = static_cast<std::int64_t> (random() % 1200) - 960;
        const double widest = checkSpan (screen, boom, lav, first, count, absolute);
        // Wide enough to be safe, narrow enough that the search rescores only a handful of lags.
        EXPECT_LT (widest, 1e-9) << "case " << c;
    }
}

TEST (CorrelationScreen, boundsHoldAcrossHugeLevelDifferencesSilenceAndTinyWindows)
{
    std::mt19937 random (2);
    CorrelationScreen screen (400);
    for (int c = 0; c < 6 * caseScale; ++c)
    {
        const std::size_t n = c % 3 == 0 ? 1 + random() % 20 : 100 + random() % 3000;
        auto boom = TestSignals::whiteNoise (n, static_cast<std::uint32_t> (random()));
        auto lav = TestSignals::shifted (boom, static_cast<int> (random() % 100) - 50, 0.5f);
        // A loud stretch next to one a hundred million times quieter, and a silent run.
        for (std::size_t i = n / 3; i < n; ++i)
            boom[i] *= 1e-8f;
        for (std::size_t i = 0; i < n / 4; ++i)
            lav[i] = 0.0f;
        const bool absolute = c % 2 == 0;
        checkSpan (screen, boom, lav, -200, 400, absolute);
        checkSpan (screen, lav, boom, static_cast<std::int64_t> (n) - 100, 400, absolute); // lags beyond the window
    }
}

TEST (CorrelationScreen, refusesNonFiniteSamples)
{
    CorrelationScreen screen (64);
    auto boom = TestSignals::whiteNoise (256, 3);
    auto lav = boom;
    lav[17] = std::numeric_limits<float>::infinity();
    EXPECT_FALSE (screen.screen (boom.data(), lav.data(), 256, -32, 64, false));
    lav[17] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (screen.screen (lav.data(), boom.data(), 256, -32, 64, false));
}
