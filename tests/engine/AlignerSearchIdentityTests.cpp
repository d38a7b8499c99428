// The whole streaming aligner with the fast delay search against the same aligner with the plain
// search: the same output samples and the same published estimates, bit for bit, block by block.

#include "support/AlignerRun.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace
{
// The plain search costs (rate)^2 per update: Release runs at 24 kHz, the Debug (sanitizer)
// build at 12 kHz, to keep the suite fast.
#ifdef NDEBUG
constexpr int rate = 24000;
#else
constexpr int rate = 12000;
#endif

const std::vector<std::size_t> blockSizes { 64, 13, 512, 1, 300 };

bool sameBits (double a, double b)
{
    return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b);
}

std::size_t samples (double seconds)
{
    return static_cast<std::size_t> (seconds * rate);
}

void expectIdenticalRuns (bool music, const std::vector<float>& boom, const std::vector<float>& lav, int minPublications)
{
    const auto fast = FastSearchAligner::run (music, rate, boom, lav, blockSizes);
    const auto plain = PlainSearchAligner::run (music, rate, boom, lav, blockSizes);

    int published = 0;
    for (std::size_t b = 0; b < fast.delaySamples.size(); ++b)
    {
        ASSERT_TRUE (fast.delaySamples[b] == plain.delaySamples[b] && fast.polarity[b] == plain.polarity[b]
                     && sameBits (fast.correlation[b], plain.correlation[b])
                     && sameBits (fast.refinedDelaySamples[b], plain.refinedDelaySamples[b])
                     && fast.rearmed[b] == plain.rearmed[b])
            << "estimate after block " << b << ": fast " << fast.delaySamples[b] << " / " << fast.refinedDelaySamples[b]
            << ", plain " << plain.delaySamples[b] << " / " << plain.refinedDelaySamples[b];
        if (b > 0 && (fast.delaySamples[b] != fast.delaySamples[b - 1] || ! sameBits (fast.correlation[b], fast.correlation[b - 1])
                      || ! sameBits (fast.refinedDelaySamples[b], fast.refinedDelaySamples[b - 1])))
            ++published;
    }
    for (std::size_t i = 0; i < boom.size(); ++i)
        ASSERT_EQ (std::bit_cast<std::uint32_t> (fast.output[i]), std::bit_cast<std::uint32_t> (plain.output[i])) << "sample " << i;

    // The material must make the aligner lock and publish, or the comparison proves little.
    EXPECT_GE (published, minPublications);
}
} // namespace

TEST (AlignerSearchIdentity, dialogueWithAMovingDelayMatchesTheAlignerWithThePlainSearch)
{
    const auto boom = TestSignals::speechLikeBursts (samples (3.5), rate, 1);
    auto lav = TestSignals::delayedAlong (boom, [] (std::size_t i) { return 0.6e-3 * rate + 1.5e-3 * rate * static_cast<double> (i) / samples (3.5); });
    const auto noise = TestSignals::whiteNoise (lav.size(), 2, 0.01f);
    for (std::size_t i = 0; i < lav.size(); ++i)
        lav[i] = 0.8f * lav[i] + noise[i];
    expectIdenticalRuns (false, boom, lav, 10);
}

TEST (AlignerSearchIdentity, dialogueWithAnInvertedTargetMatchesTheAlignerWithThePlainSearch)
{
    const auto boom = TestSignals::speechLikeBursts (samples (3.0), rate, 3);
    const auto lav = TestSignals::inverted (TestSignals::delayed (boom, -4.3e-3 * rate));
    expectIdenticalRuns (false, boom, lav, 5);
}

TEST (AlignerSearchIdentity, musicThroughASilentRearmMatchesTheAlignerWithThePlainSearch)
{
    // Plucks at one delay, inverted; 700 ms of silence re-arms; plucks at another delay.
    const auto first = TestSignals::plucks (samples (2.5), rate, 4);
    const auto second = TestSignals::plucks (samples (2.5), rate, 5);
    const std::vector<float> silence (samples (0.7), 0.0f);
    const auto boom = TestSignals::concatenated ({ first, silence, second });
    const auto lav = TestSignals::concatenated ({ TestSignals::inverted (TestSignals::shifted (first, static_cast<int> (2e-3 * rate))),
                                                  silence, TestSignals::delayed (second, 7.6e-3 * rate) });
    expectIdenticalRuns (true, boom, lav, 2); // music publishes once per lock and holds it
}
