// The fast estimator against the plain reference computation, compared bit for bit: the same
// lag, polarity, score and refined delay from every search and the same value in every curve
// entry, on random material of every kind the search meets and on every shape of range.

#include "DelayEstimator.h"
#include "support/ReferenceDelayEstimator.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Veskar::DelayEstimate;
using Veskar::DelayEstimator;

namespace
{
// Optimised builds run ten times the cases of a Debug (sanitizer) build.
#ifdef NDEBUG
constexpr int caseScale = 10;
#else
constexpr int caseScale = 1;
#endif

// Bitwise equality, so +0 and -0 count as different and the last bit must match; any two NaNs
// count as equal, whatever their payload.
bool sameValue (double a, double b)
{
    return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b) || (std::isnan (a) && std::isnan (b));
}

::testing::AssertionResult identical (const DelayEstimate& fast, const DelayEstimate& plain)
{
    // All four fields must agree. On failure both estimates are printed in hexfloat, so a
    // difference in the last bit can be seen.
    if (fast.delaySamples == plain.delaySamples && fast.polarity == plain.polarity
        && sameValue (fast.correlation, plain.correlation) && sameValue (fast.refinedDelaySamples, plain.refinedDelaySamples))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << std::hexfloat << "fast {" << fast.delaySamples << ", " << fast.correlation << ", " << fast.polarity << ", "
        << fast.refinedDelaySamples << "} plain {" << plain.delaySamples << ", " << plain.correlation << ", "
        << plain.polarity << ", " << plain.refinedDelaySamples << "}";
}

::testing::AssertionResult identical (const std::vector<double>& fast, const std::vector<double>& plain)
{
    // A size mismatch is reported before any entry is compared; otherwise the first entry that
    // differs is reported, with its index.
    if (fast.size() != plain.size())
        return ::testing::AssertionFailure() << "sizes " << fast.size() << " and " << plain.size();
    for (std::size_t j = 0; j < fast.size(); ++j)
        if (! sameValue (fast[j], plain[j]))
            return ::testing::AssertionFailure() << std::hexfloat << "entry " << j << ": " << fast[j] << " vs " << plain[j];
    return ::testing::AssertionSuccess();
}

// count is not a material. It is the number of materials, used when a random one is drawn, and the
// names table in nameOf must list the others in this order.
enum class Material { noise, speech, tones, impulses, silence, nearSilence, subnormal, hannSpeech, count };

const char* nameOf (Material m)
{
    static const char* names[] = { "noise", "speech", "tones", "impulses", "silence", "nearSilence", "subnormal", "hannSpeech" };
    return names[static_cast<int> (m)];
}

struct Pair
{
    // boom is the signal that lav is made from, and both always have the same length.
    std::vector<float> boom, lav;
};

// A reference and a target made from it: delayed (whole or fractional), scaled, sometimes
// inverted, sometimes with noise added, sometimes unrelated.
Pair makePair (Material material, std::size_t n, int maxLag, std::mt19937& random)
{
    // Drawn once. The unrelated target uses seed + 1 and the added noise uses seed + 2, so neither
    // repeats boom's noise.
    const auto seed = static_cast<std::uint32_t> (random());
    std::vector<float> boom;
    switch (material)
    {
        case Material::noise: boom = TestSignals::whiteNoise (n, seed); break;
        case Material::speech: boom = TestSignals::speechLikeBursts (n, 8000, seed); break;
        case Material::tones:
        {
            // Between one and four tones, each with a period of 3 to 400 samples, plus one more
            // draw passed as the third argument.
            std::uniform_real_distribution<double> period (3.0, 400.0);
            std::vector<double> periods (1 + random() % 4);
            for (auto& p : periods)
                p = period (random);
            boom = TestSignals::tones (n, periods, period (random));
            break;
        }
        case Material::impulses: boom = TestSignals::sparseImpulses (n, 1 + random() % 6, seed); break;
        case Material::silence: boom.assign (n, 0.0f); break;
        // An amplitude of 1e-20 keeps the samples normal floats but makes their squares and
        // products tiny.
        case Material::nearSilence: boom = TestSignals::whiteNoise (n, seed, 1e-20f); break;
        // An amplitude of 1e-39 lies below the smallest normal float (about 1.18e-38), so the
        // samples are subnormal.
        case Material::subnormal: boom = TestSignals::whiteNoise (n, seed, 1e-39f); break;
        // Made like speech; the Hann weighting is applied further down, once lav exists, so that
        // both signals are weighted alike.
        case Material::hannSpeech: boom = TestSignals::speechLikeBursts (n, 8000, seed); break;
        case Material::count: break;
    }

    // Delays reach three lags past maxLag on each side, so some true delays lie outside the
    // searched range.
    std::uniform_int_distribution<int> delay (-maxLag - 3, maxLag + 3);
    std::vector<float> lav;
    // Of the five outcomes, one gives an unrelated target, one a delay with tenths from 0.0 to 0.9
    // added, and three an integer shift with gain 0.7 or -0.7.
    switch (random() % 5)
    {
        case 0: lav = TestSignals::whiteNoise (n, seed + 1, 0.3f); break; // unrelated
        case 1: lav = TestSignals::delayed (boom, delay (random) + 0.1 * (random() % 10)); break;
        default: lav = TestSignals::shifted (boom, delay (random), (random() & 1) ? 0.7f : -0.7f); break;
    }
    // In a third of the cases, and never with silence, weak noise is added to the target.
    if (random() % 3 == 0 && material != Material::silence)
    {
        const auto extra = TestSignals::whiteNoise (n, seed + 2, 0.05f);
        for (std::size_t i = 0; i < n; ++i)
            lav[i] += extra[i];
    }
    if (material == Material::hannSpeech)
    {
        boom = TestSignals::hannWeighted (std::move (boom));
        lav = TestSignals::hannWeighted (std::move (lav));
    }
    // Runs of silence at either end, as after a burst.
    if (random() % 4 == 0)
        std::fill (lav.begin(), lav.begin() + static_cast<std::ptrdiff_t> (random() % (n + 1)), 0.0f);
    // Each run of zeros has a random length from 0 to n samples: a run at the start of lav, and a
    // run at the end of boom.
    if (random() % 4 == 0)
        std::fill (boom.end() - static_cast<std::ptrdiff_t> (random() % (n + 1)), boom.end(), 0.0f);
    return { boom, lav };
}

struct EstimatorShape
{
    int sampleRate;
    double maxDelayMs; // maxLag = rate x ms / 1000
};

// maxLag runs from the aligner's full range down to 1 and 0, where the search has only three lags
// or one.
constexpr EstimatorShape shapes[] = {
    { 48000, 20.0 }, // 960: the aligner's whole range
    { 48000, 2.0 },  // 96
    { 8000, 40.0 },  // 320
    { 1000, 10.0 },  // 10
    { 1000, 1.0 },   // 1
    { 44100, 0.01 }, // 0
};

struct Range
{
    // Passed unchanged to the estimators; a negative radius asks for the whole range.
    int center, radius;
};

Range randomRange (int maxLag, std::mt19937& random)
{
    // Centres reach 30 past maxLag, so some ranges are partly or wholly outside the estimator's
    // span and get clipped or emptied.
    std::uniform_int_distribution<int> centre (-maxLag - 30, maxLag + 30);
    // Two of the seven outcomes give the whole range. Radius 1 gives the three-lag search that
    // tracking uses.
    switch (random() % 7)
    {
        case 0:
        case 1: return { 0, -1 };                                      // whole range
        case 2: return { centre (random), 0 };                         // one lag
        case 3: return { centre (random), 1 };                         // tracking re-estimate
        // The centre lies within 40 of maxLag and the radius is 20 to 119, so the range runs past
        // the upper end; case 5 mirrors this below.
        case 4: return { maxLag - static_cast<int> (random() % 40), static_cast<int> (20 + random() % 100) }; // clipped above
        case 5: return { -maxLag + static_cast<int> (random() % 40), static_cast<int> (20 + random() % 100) }; // clipped below
        // The radius can reach maxLag + 1.
        default: return { centre (random), static_cast<int> (random() % (maxLag + 2)) };
    }
}

std::size_t randomLength (std::mt19937& random)
{
    // Lengths are 1 to 8 in a tenth of the draws, 8 to 127 in a tenth, and 100 to 1499 otherwise.
    switch (random() % 10)
    {
        case 0: return 1 + random() % 8; // tiny windows
        case 1: return 8 + random() % 120;
        default: return 100 + random() % 1400;
    }
}
// Random searches: each case an estimator shape and setting, material and a length, and four
// ranges; `check` compares the fast and the plain estimator on one of them.
template <typename Check>
void forRandomSearches (std::uint32_t seed, int cases, Check&& check)
{
    // Every case is drawn from this one generator in a fixed order. Adding, removing or reordering
    // a draw here or in makePair changes every case that follows for this seed.
    std::mt19937 random (seed);
    for (int c = 0; c < cases; ++c)
    {
        const auto& shape = shapes[random() % std::size (shapes)];
        const bool absolute = random() & 1;
        const DelayEstimator fast (shape.sampleRate, shape.maxDelayMs, absolute);
        // The plain estimator takes the fast one's maxLag, so both search the same span of lags.
        const Reference::ReferenceDelayEstimator plain (fast.maxDelaySamples(), absolute);
        const auto material = static_cast<Material> (random() % static_cast<unsigned> (Material::count));
        const auto n = randomLength (random);
        const auto pair = makePair (material, n, fast.maxDelaySamples(), random);

        // Four ranges are searched on one pair with the same two estimators, so any state left
        // over from one search would show in the next.
        for (int r = 0; r < 4; ++r)
        {
            const auto range = randomRange (fast.maxDelaySamples(), random);
            EXPECT_TRUE (check (fast, plain, pair, n, range))
                << "case " << c << ": " << nameOf (material) << ", n " << n << ", maxLag " << fast.maxDelaySamples()
                << ", absolute " << absolute << ", centre " << range.center << ", radius " << range.radius;
        }
    }
}

// The search of both polarities at once against the plain search of the target and of its negation.
::testing::AssertionResult bothMatchThePlainSearches (const DelayEstimator& fast, const Reference::ReferenceDelayEstimator& plain,
                                                      const Pair& pair, std::size_t n, Range range)
{
    // The plain reference searches one polarity at a time, so the inverted half is checked against
    // a search of the explicitly negated target.
    auto negated = pair.lav;
    for (auto& s : negated)
        s = -s;
    // Called without kept refinement sums, so every sum is computed afresh.
    const auto both = fast.estimateBothPolarities (pair.boom.data(), pair.lav.data(), n, range.center, range.radius);
    auto normal = identical (both.normal, plain.estimateIntegerDelay (pair.boom.data(), pair.lav.data(), n, range.center, range.radius));
    // The normal result is checked first, and the first failure returns at once, tagged with the
    // half it came from.
    if (! normal)
        return normal << " (normal)";
    auto inverted = identical (both.inverted, plain.estimateIntegerDelay (pair.boom.data(), negated.data(), n, range.center, range.radius));
    if (! inverted)
        return inverted << " (inverted)";
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (DelayEstimatorIdentity, searchReturnsThePlainSearchsAnswerBitForBitOnRandomMaterial)
{
    // A fixed seed reproduces the same cases on every run: 150 in a Debug build, 1500 in an
    // optimised one.
    forRandomSearches (20261214, 150 * caseScale,
                       [] (const DelayEstimator& fast, const Reference::ReferenceDelayEstimator& plain, const Pair& pair, std::size_t n, Range range)
                       {
                           return identical (fast.estimateIntegerDelay (pair.boom.data(), pair.lav.data(), n, range.center, range.radius),
                                             plain.estimateIntegerDelay (pair.boom.data(), pair.lav.data(), n, range.center, range.radius));
                       });
}

TEST (DelayEstimatorIdentity, wholeRangeSearchOnFullAlignerWindowsMatchesBitForBit)
{
    // The aligner's own call: 12000 Hann-weighted samples, 1921 lags, target as is and inverted.
    std::mt19937 random (7);
    const DelayEstimator fast (48000, 20.0, false);
    const Reference::ReferenceDelayEstimator plain (960, false);
    // Two cases in a Debug build and seven in an optimised one, since caseScale / 2 is 0 or 5.
    for (int c = 0; c < 2 + caseScale / 2; ++c)
    {
        // Even cases use Hann-weighted speech; odd cases use one of noise, speech, tones or
        // impulses.
        const auto material = c % 2 == 0 ? Material::hannSpeech : static_cast<Material> (random() % 4);
        const auto pair = makePair (material, 12000, 960, random);
        auto inverted = pair.lav;
        for (auto& s : inverted)
            s = -s;
        // The negated copy is searched with the same integer search, so both estimators must
        // handle a target of either sign without the both-polarities entry point.
        const std::vector<float>* targets[] = { &pair.lav, &inverted };
        for (const auto* lav : targets)
            EXPECT_TRUE (identical (fast.estimateIntegerDelay (pair.boom.data(), lav->data(), 12000, 0, -1),
                                    plain.estimateIntegerDelay (pair.boom.data(), lav->data(), 12000, 0, -1)))
                << "case " << c << ": " << nameOf (material);
    }
}

// The search of both polarities at once against the plain search of the target and of its
// negation: random material and ranges, and the aligner's own windows at 48 and 96 kHz.
TEST (DelayEstimatorIdentity, bothPolaritiesMatchThePlainSearchesOfTheTargetAndOfItsNegation)
{
    forRandomSearches (16, 100 * caseScale, bothMatchThePlainSearches);

    // The aligner's calls: 250 ms Hann-weighted windows, the whole range and a coarse-lock radius
    // (96 kHz only in optimised builds: the plain search there costs seconds under sanitizers).
    std::mt19937 random (17);
    // The window length is rate / 4, which is 12000 samples at 48 kHz and 24000 at 96 kHz.
    for (const int rate : caseScale > 1 ? std::vector<int> { 48000, 96000 } : std::vector<int> { 48000 })
    {
        const DelayEstimator fast (rate, 20.0, false);
        const Reference::ReferenceDelayEstimator plain (fast.maxDelaySamples(), false);
        const auto n = static_cast<std::size_t> (rate / 4);
        for (int c = 0; c < 2; ++c)
        {
            const auto pair = makePair (c == 0 ? Material::hannSpeech : Material::noise, n, fast.maxDelaySamples(), random);
            // The second range is centred 5 ms out with a 2.5 ms radius, which at 48 kHz is centre
            // 240 and radius 120.
            for (const Range range : { Range { 0, -1 }, Range { rate / 200, rate / 400 } })
                EXPECT_TRUE (bothMatchThePlainSearches (fast, plain, pair, n, range)) << rate << " Hz, case " << c << ", radius " << range.radius;
        }
    }

    // A range wider than one screen, as at 176.4 and 192 kHz: the screen works through it in
    // chunks, and the inverted search must not inherit the normal search's best score.
    {
        const DelayEstimator fast (8000, 400.0, false); // 3200 lags each way
        const Reference::ReferenceDelayEstimator plain (fast.maxDelaySamples(), false);
        const auto boom = TestSignals::whiteNoise (8000, 3);
        // Two components in lav, at -3000 with gain 0.7 and at +3000 with gain -0.3, so the peak
        // the inverted search should find is weaker than the normal search's peak and lies far
        // from it.
        auto lav = TestSignals::shifted (boom, -3000, 0.7f);
        const auto inverted = TestSignals::shifted (boom, 3000, -0.3f);
        for (std::size_t i = 0; i < lav.size(); ++i)
            lav[i] += inverted[i];
        EXPECT_TRUE (bothMatchThePlainSearches (fast, plain, Pair { boom, lav }, boom.size(), Range { 0, -1 }));
    }
}

// Refinement sums kept across the searches of one window, as the aligner's tracking reuses them:
// both polarities, then three-lag searches around each refined lag, a lag not refined yet and the
// first again, on the target and on its negation (other arrays, so nothing may be reused there).
TEST (DelayEstimatorIdentity, searchesThatKeepTheWindowsRefinementSumsMatchThePlainSearches)
{
    forRandomSearches (2612, 60 * caseScale,
                       [] (const DelayEstimator& fast, const Reference::ReferenceDelayEstimator& plain, const Pair& pair, std::size_t n, Range range)
                       {
                           auto negated = pair.lav;
                           for (auto& s : negated)
                               s = -s;
                           // One set of sums is shared by the both-polarities search and by every
                           // three-lag search that follows, as tracking shares them.
                           DelayEstimator::RefinementSums kept;
                           const auto both = fast.estimateBothPolarities (pair.boom.data(), pair.lav.data(), n, range.center, range.radius, &kept);
                           auto result = identical (both.normal, plain.estimateIntegerDelay (pair.boom.data(), pair.lav.data(), n, range.center, range.radius));
                           if (! result)
                               return result << " (normal)";
                           const std::vector<float>* targets[] = { &pair.lav, &negated };
                           // The normal delay comes both first and last, so reuse is also checked
                           // after searches around other centres have used the same sums.
                           for (const int centre : { both.normal.delaySamples, both.inverted.delaySamples, range.center, both.normal.delaySamples })
                               for (const auto* lav : targets)
                               {
                                   result = identical (fast.estimateIntegerDelay (pair.boom.data(), lav->data(), n, centre, 1, &kept),
                                                       plain.estimateIntegerDelay (pair.boom.data(), lav->data(), n, centre, 1));
                                   if (! result)
                                       return result << " (three lags around " << centre << (lav == &negated ? ", negated)" : ")");
                               }
                           // Reached only when every comparison above succeeded.
                           return result;
                       });
}

TEST (DelayEstimatorIdentity, nearlyEqualPeaksAndExactTiesResolveAsThePlainSearch)
{
    // Tones make many peaks of nearly equal height; sparse impulses make exactly equal ones.
    std::mt19937 random (99);
    for (const bool absolute : { false, true })
    {
        const DelayEstimator fast (48000, 2.0, absolute); // 96 lags each way
        const Reference::ReferenceDelayEstimator plain (96, absolute);
        for (int c = 0; c < 20 * caseScale; ++c)
        {
            const std::size_t n = 200 + random() % 1800;
            std::vector<float> boom, lav;
            if (c % 2 == 0)
            {
                // In even cases the target is the same tone as the reference, with the third
                // argument set to one of 0, 0.3, ..., 1.8.
                const double period = 4.0 + random() % 40;
                boom = TestSignals::tones (n, { period });
                lav = TestSignals::tones (n, { period }, 0.3 * (random() % 7));
            }
            else
            {
                // In odd cases one impulse faces two to four impulses, so several lags can score
                // exactly the same.
                boom = TestSignals::sparseImpulses (n, 1, static_cast<std::uint32_t> (random()));
                lav = TestSignals::sparseImpulses (n, 2 + random() % 3, static_cast<std::uint32_t> (random()));
            }
            EXPECT_TRUE (identical (fast.estimateIntegerDelay (boom.data(), lav.data(), n, 0, -1),
                                    plain.estimateIntegerDelay (boom.data(), lav.data(), n, 0, -1)))
                << "case " << c << ", absolute " << absolute;
        }
    }
}

TEST (DelayEstimatorIdentity, curveMatchesThePlainCurveBitForBitOverRandomSpans)
{
    std::mt19937 random (4242);
    // The vector starts with three stale entries of 7.0, so the overload that writes into a vector
    // must set both its size and every entry.
    std::vector<double> reused (3, 7.0);
    for (int c = 0; c < 100 * caseScale; ++c)
    {
        const auto& shape = shapes[random() % std::size (shapes)];
        const bool absolute = random() & 1;
        const DelayEstimator fast (shape.sampleRate, shape.maxDelayMs, absolute);
        const int maxLag = fast.maxDelaySamples();
        const Reference::ReferenceDelayEstimator plain (maxLag, absolute);
        const auto material = static_cast<Material> (random() % static_cast<unsigned> (Material::count));
        const auto n = randomLength (random);
        const auto pair = makePair (material, n, maxLag, random);

        std::uniform_int_distribution<int> bound (-maxLag - 20, maxLag + 20);
        // Span ends reach 20 past maxLag. In three cases out of four they are put in order;
        // otherwise they may stay reversed, giving an empty span.
        int minLag = bound (random), maxLagOfSpan = bound (random);
        if (random() % 4 != 0 && minLag > maxLagOfSpan)
            std::swap (minLag, maxLagOfSpan);
        const auto expected = plain.correlationCurve (pair.boom.data(), pair.lav.data(), n, minLag, maxLagOfSpan);
        EXPECT_TRUE (identical (fast.correlationCurve (pair.boom.data(), pair.lav.data(), n, minLag, maxLagOfSpan), expected))
            << "case " << c << ": " << nameOf (material) << ", n " << n << ", span " << minLag << " .. " << maxLagOfSpan;
        // The overload that fills a given vector must give the same entries as the one that
        // returns a new vector.
        fast.correlationCurve (pair.boom.data(), pair.lav.data(), n, minLag, maxLagOfSpan, reused);
        EXPECT_TRUE (identical (reused, expected)) << "case " << c << " (into a reused vector)";
    }
}

TEST (DelayEstimatorIdentity, trackingCurveOnFullWindowsMatchesBitForBit)
{
    // The aligner's tracking call: 289 lags around a locked delay, and one clipped at the range end.
    std::mt19937 random (5);
    const DelayEstimator fast (48000, 20.0, false);
    const Reference::ReferenceDelayEstimator plain (960, false);
    // Spans of 289 lags: 169 to 457, -184 to 104, and 756 to 1044, the last clipped at 960.
    for (const int locked : { 313, -40, 900 })
    {
        const auto pair = makePair (Material::hannSpeech, 12000, 960, random);
        EXPECT_TRUE (identical (fast.correlationCurve (pair.boom.data(), pair.lav.data(), 12000, locked - 144, locked + 144),
                                plain.correlationCurve (pair.boom.data(), pair.lav.data(), 12000, locked - 144, locked + 144)))
            << "locked " << locked;
    }
}

TEST (DelayEstimatorIdentity, nonFiniteSamplesGiveThePlainSearchsAnswer)
{
    // 1000 Hz with 100 ms gives 100 lags each way, in absolute mode.
    const DelayEstimator fast (1000, 100.0, true);
    const Reference::ReferenceDelayEstimator plain (100, true);
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto boom = TestSignals::whiteNoise (600, 1);
        auto lav = TestSignals::shifted (boom, 12);
        // One non-finite sample in the target, near the middle of the window.
        lav[300] = bad;
        EXPECT_TRUE (identical (fast.estimateIntegerDelay (boom.data(), lav.data(), boom.size(), 0, -1),
                                plain.estimateIntegerDelay (boom.data(), lav.data(), boom.size(), 0, -1)));
        EXPECT_TRUE (bothMatchThePlainSearches (fast, plain, Pair { boom, lav }, boom.size(), Range { 0, -1 }));
        // A NaN stays NaN when negated, while infinity becomes minus infinity, so both buffers now
        // hold a non-finite sample.
        boom[5] = -bad;
        EXPECT_TRUE (identical (fast.estimateIntegerDelay (boom.data(), lav.data(), boom.size(), 0, -1),
                                plain.estimateIntegerDelay (boom.data(), lav.data(), boom.size(), 0, -1)));
        EXPECT_TRUE (bothMatchThePlainSearches (fast, plain, Pair { boom, lav }, boom.size(), Range { 0, -1 }));
        EXPECT_TRUE (identical (fast.correlationCurve (boom.data(), lav.data(), boom.size(), -100, 100),
                                plain.correlationCurve (boom.data(), lav.data(), boom.size(), -100, 100)));
    }
}

TEST (DelayEstimatorIdentity, concurrentSearchesOnOneEstimatorAllGetThePlainAnswer)
{
    // Searches that find the scratch taken score every lag exactly instead: same answers.
    const DelayEstimator fast (48000, 5.0, false);
    // 48000 Hz with 5 ms gives 240 lags each way. The expected answers are computed once, on this
    // thread, before any worker starts.
    const Reference::ReferenceDelayEstimator plain (240, false);
    constexpr int threads = 4;
    std::vector<Pair> pairs;
    std::vector<DelayEstimate> expected;
    std::mt19937 random (11);
    for (int t = 0; t < threads; ++t)
    {
        pairs.push_back (makePair (Material::noise, 3000, 240, random));
        expected.push_back (plain.estimateIntegerDelay (pairs.back().boom.data(), pairs.back().lav.data(), 3000, 0, -1));
    }

    // Each thread counts only in its own slot, and the counts are read only after every join, so
    // no counter is shared while the threads run.
    std::vector<int> mismatches (threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t]
        {
            for (int k = 0; k < 5 * caseScale; ++k)
                if (! identical (fast.estimateIntegerDelay (pairs[t].boom.data(), pairs[t].lav.data(), 3000, 0, -1), expected[t]))
                    ++mismatches[static_cast<std::size_t> (t)];
        });
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ (mismatches[static_cast<std::size_t> (t)], 0) << "thread " << t;
}

TEST (DelayEstimatorIdentity, aCopyAnswersAsTheOriginal)
{
    const DelayEstimator original (48000, 20.0, true);
    DelayEstimator copy (original);
    const DelayEstimator other (1000, 1.0, false);
    // Assigning an estimator of another rate, range and mode, and then the original again, checks
    // that assignment carries over all of the original's state.
    copy = other;
    copy = original;
    std::mt19937 random (3);
    const auto pair = makePair (Material::speech, 4000, 960, random);
    // 48000 Hz with 20 ms gives 960.
    EXPECT_EQ (copy.maxDelaySamples(), 960);
    EXPECT_TRUE (identical (copy.estimateIntegerDelay (pair.boom.data(), pair.lav.data(), 4000, 0, -1),
                            original.estimateIntegerDelay (pair.boom.data(), pair.lav.data(), 4000, 0, -1)));
}

TEST (DelayEstimatorIdentity, threeLagSearchesMatchAtEveryCentreOfTinyAndShortWindows)
{
    // Every centre from beyond one end of the window to beyond the other, so that the lags and
    // the interpolated readings run off either end in every combination.
    std::mt19937 random (12);
    for (const bool absolute : { false, true })
    {
        // 1000 Hz with 40 ms gives 40 lags each way, far more than these windows of 1 to 24
        // samples can pair.
        const DelayEstimator fast (1000, 40.0, absolute); // 40 lags each way
        const Reference::ReferenceDelayEstimator plain (40, absolute);
        for (std::size_t n = 1; n <= 24; ++n)
        {
            // Noise, speech or tones, with true delays of at most 8 samples, drawn with maxLag 5.
            const auto pair = makePair (static_cast<Material> (random() % 3), n, 5, random);
            for (int centre = -static_cast<int> (n) - 3; centre <= static_cast<int> (n) + 3; ++centre)
                EXPECT_TRUE (identical (fast.estimateIntegerDelay (pair.boom.data(), pair.lav.data(), n, centre, 1),
                                        plain.estimateIntegerDelay (pair.boom.data(), pair.lav.data(), n, centre, 1)))
                    << "n " << n << ", centre " << centre << ", absolute " << absolute;
        }
    }
}
