#include "DelayEstimator.h"

#include "CorrelationScreen.h"
#include "FractionalSums.h"
#include "LagSums.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace Veskar
{
namespace
{
// Below this many lags scoring every lag exactly costs less than screening.
constexpr std::int64_t minScreenedLags = 64;

// Largest span screened at once; longer ranges are screened in chunks.
constexpr int maxScreenLags = 4095;

struct LagScore
{
    bool valid = false;
    double correlation = 0.0;
};

// The normalised correlation from a lag's three sums, as the plain computation forms it.
LagScore scoreOf (double cross, double boomEnergy, double lavEnergy)
{
    if (boomEnergy <= 0.0 || lavEnergy <= 0.0)
        return {};
    return { true, cross / std::sqrt (boomEnergy * lavEnergy) };
}

// The score of the same lag with the target negated: every product, and so every partial sum,
// changes sign exactly, since rounding to nearest is symmetric.
LagScore negated (const LagScore& s)
{
    return { s.valid, -s.correlation };
}

// The best lag of a search: the greatest score above 0, the lowest lag among equals. That is what
// an ascending scan that takes only strictly better scores keeps, whatever order lags come in.
struct BestLag
{
    bool found = false;
    std::int64_t lag = 0;
    double score = 0.0;
    double correlation = 0.0;

    void consider (std::int64_t candidate, const LagScore& s, bool absolute)
    {
        if (! s.valid)
            return;
        const double candidateScore = absolute ? std::abs (s.correlation) : s.correlation;
        if (! (candidateScore > 0.0))
            return;
        if (! found || candidateScore > score || (candidateScore == score && candidate < lag))
        {
            found = true;
            lag = candidate;
            score = candidateScore;
            correlation = s.correlation;
        }
    }
};

// One lag's exact score for the search and, with `inverted`, for the search of the negated target.
void considerBoth (BestLag& best, BestLag* inverted, std::int64_t lag, const LagScore& s, bool absolute)
{
    best.consider (lag, s, absolute);
    if (inverted != nullptr)
        inverted->consider (lag, negated (s), absolute);
}

// Visits every lag of [lo, hi] that has at least one index pair, with its exact score. Lags >= 0
// run on (boom, lav), lags < 0 on (lav, boom) as positive lags; blocks go from the largest lag
// magnitude down so that the leading energy is one ascending running sum.
template <typename Visit>
void forEachExactLag (const LagSums::Kernel& kernel, const float* boom, const float* lav, std::int64_t n,
                      std::int64_t lo, std::int64_t hi, Visit&& visit)
{
    const auto side = [&] (const float* a, const float* c, std::int64_t mFirst, std::int64_t mLast, int sign)
    {
        mLast = std::min (mLast, n - 1);
        if (mFirst > mLast)
            return;
        LagSums::LeadingEnergy leading (a);
        double cross[LagSums::maxLanes], shifted[LagSums::maxLanes];
        for (auto m0 = mFirst + (mLast - mFirst) / kernel.lanes * kernel.lanes; m0 >= mFirst; m0 -= kernel.lanes)
        {
            kernel.shiftedSums (a, c, n, m0, cross, shifted);
            for (auto m = std::min (m0 + kernel.lanes - 1, mLast); m >= m0; --m)
            {
                const double lead = leading.upTo (n - m);
                const double trail = shifted[m - m0];
                visit (sign * m, sign > 0 ? scoreOf (cross[m - m0], lead, trail) : scoreOf (cross[m - m0], trail, lead));
            }
        }
    };
    side (boom, lav, std::max<std::int64_t> (lo, 0), hi, +1);
    side (lav, boom, std::max<std::int64_t> (-hi, 1), -lo, -1);
}

struct LagRange
{
    std::int64_t lo, hi;
};

// [center - radius, center + radius] clipped to +-maxLag; a negative radius is the whole range.
LagRange rangeOf (int center, int radius, int maxLag)
{
    const std::int64_t r = radius < 0 ? maxLag : radius;
    return { std::max<std::int64_t> (-maxLag, std::int64_t { center } - r), std::min<std::int64_t> (std::int64_t { center } + r, maxLag) };
}

DelayEstimate resultOf (const BestLag& best, bool absolute)
{
    DelayEstimate result;
    if (best.found)
    {
        result.delaySamples = static_cast<int> (best.lag);
        result.refinedDelaySamples = static_cast<double> (best.lag);
        result.polarity = (absolute && best.correlation < 0.0) ? -1 : +1;
        result.correlation = best.score;
    }
    return result;
}

void requireBuffers (const float* boom, const float* lav)
{
    if (boom == nullptr || lav == nullptr)
        throw std::invalid_argument ("boom and lav buffers must not be null");
}
} // namespace

struct DelayEstimator::Engine
{
    explicit Engine (int maxLag)
        : kernel (LagSums::kernelFor (fastestInstructionSet())),
          // Rescoring a few lags is bound by each chain's add latency, not by width: the narrower
          // kernel does the same per index in half the time of the widest.
          rescoringKernel (LagSums::kernelFor (std::min (fastestInstructionSet(), InstructionSet::avx2))),
          fractionalSums (FractionalSums::functionFor (fastestInstructionSet())),
          screen (static_cast<int> (std::min<std::int64_t> (2 * std::int64_t { maxLag } + 1, maxScreenLags))),
          exactScores (static_cast<std::size_t> (screen.maxLags())),
          rescored (exactScores.size())
    {
    }

    const LagSums::Kernel kernel;
    const LagSums::Kernel rescoringKernel;
    const FractionalSums::Function fractionalSums;

    // Search scratch, used by one search at a time.
    std::atomic_flag busy;
    CorrelationScreen screen;
    std::vector<LagScore> exactScores;
    std::vector<unsigned char> rescored;

    // With `inverted`, also the search of the negated target, whose scores are the exact
    // negations (a zero cross sum may keep its sign, but a zero score never wins).
    void exactSearch (const float* boom, const float* lav, std::int64_t n, std::int64_t lo, std::int64_t hi,
                      bool absolute, BestLag& best, BestLag* inverted) const
    {
        forEachExactLag (kernel, boom, lav, n, lo, hi,
                         [&] (std::int64_t lag, const LagScore& s) { considerBoth (best, inverted, lag, s, absolute); });
    }

    // Screens the range chunk by chunk and rescores exactly every lag whose upper bound reaches
    // the threshold: the greatest lower bound of the chunk, or the best exact score so far. A lag
    // below it scores less than some other lag, so cannot be the best; every lag that reaches the
    // best score is rescored. With `inverted` (signed scores only), one screen serves the negated
    // target too: its bounds are the negated bounds, swapped. Returns false (having considered
    // nothing) when a sample is not finite.
    bool screenedSearch (const float* boom, const float* lav, std::int64_t n, std::int64_t lo, std::int64_t hi,
                         bool absolute, BestLag& best, BestLag* inverted)
    {
        for (auto first = lo; first <= hi; first += screen.maxLags())
        {
            const int count = static_cast<int> (std::min<std::int64_t> (screen.maxLags(), hi - first + 1));
            if (! screen.screen (boom, lav, n, first, count, absolute))
                return false;

            double threshold = best.found ? best.score : 0.0;
            double invertedThreshold = inverted != nullptr && inverted->found ? inverted->score : 0.0;
            for (int j = 0; j < count; ++j)
                if (screen.hasScore (j))
                {
                    threshold = std::max (threshold, screen.lowerBound (j));
                    invertedThreshold = std::max (invertedThreshold, -screen.upperBound (j));
                }

            std::fill_n (rescored.begin(), count, 0);
            for (int j = 0; j < count; ++j)
            {
                if (! screen.hasScore (j))
                    continue;
                const bool normalCandidate = screen.upperBound (j) >= threshold && screen.upperBound (j) > 0.0;
                const bool invertedCandidate = inverted != nullptr && -screen.lowerBound (j) >= invertedThreshold
                                            && -screen.lowerBound (j) > 0.0;
                if (! normalCandidate && ! invertedCandidate)
                    continue;
                if (! rescored[static_cast<std::size_t> (j)])
                    rescoreBlock (boom, lav, n, first, count, j);
                considerBoth (best, inverted, first + j, exactScores[static_cast<std::size_t> (j)], absolute);
            }
        }
        return true;
    }

    // Exact scores of the block of lags starting at first + j and going up, using the screen's
    // exact leading energies.
    void rescoreBlock (const float* boom, const float* lav, std::int64_t n, std::int64_t first, int count, int j)
    {
        double cross[LagSums::maxLanes], shifted[LagSums::maxLanes];
        const std::int64_t lag = first + j;
        const bool positive = lag >= 0;
        const auto& narrow = rescoringKernel;
        const std::int64_t m0 = positive ? lag : std::max<std::int64_t> (1, -lag - narrow.lanes + 1);
        if (positive)
            narrow.shiftedSums (boom, lav, n, m0, cross, shifted);
        else
            narrow.shiftedSums (lav, boom, n, m0, cross, shifted);

        for (int k = 0; k < narrow.lanes; ++k)
        {
            const std::int64_t m = m0 + k;
            const std::int64_t laneLag = positive ? m : -m;
            const std::int64_t index = laneLag - first;
            if (m >= n || index < 0 || index >= count)
                continue;
            const auto slot = static_cast<std::size_t> (index);
            const double lead = screen.leadingEnergy (static_cast<int> (index));
            exactScores[slot] = positive ? scoreOf (cross[k], lead, shifted[k]) : scoreOf (cross[k], shifted[k], lead);
            rescored[slot] = 1;
        }
    }

    // The search of [lo, hi] and the refinement of its best lag; with `inverted`, the same for
    // the negated target (signed scores only), from the same screen and sums.
    DelayEstimate estimate (const float* boom, const float* lav, std::int64_t n, std::int64_t lo, std::int64_t hi,
                            bool absolute, DelayEstimate* inverted, RefinementSums& kept)
    {
        // A range of three lags has one inner lag, the only one the refinement can start from:
        // one pass gives the three lags and the refinement around the middle one.
        const bool threeLags = hi - lo == 2;
        BestLag best, invertedBest;
        BestLag* invertedSearch = inverted != nullptr ? &invertedBest : nullptr;
        if (threeLags)
        {
            const auto& sums = kept.around (fractionalSums, boom, lav, n, lo + 1);
            for (int j = 0; j < 3; ++j)
            {
                considerBoth (best, invertedSearch, lo + j,
                              scoreOf (sums.lagCross[j], sums.lagBoomEnergy[j], sums.lagLavEnergy[j]), absolute);
            }
        }
        else
        {
            bool searched = false;
            if (hi - lo + 1 >= minScreenedLags && ! busy.test_and_set (std::memory_order_acquire))
            {
                searched = screenedSearch (boom, lav, n, lo, hi, absolute, best, invertedSearch);
                busy.clear (std::memory_order_release);
            }
            if (! searched)
                exactSearch (boom, lav, n, lo, hi, absolute, best, invertedSearch);
        }

        auto result = resultOf (best, absolute);
        refine (result, boom, lav, n, lo, hi, kept, false, absolute);
        if (inverted != nullptr)
        {
            *inverted = resultOf (invertedBest, absolute);
            refine (*inverted, boom, lav, n, lo, hi, kept, true, absolute);
        }
        return result;
    }

    // Refinement, strictly inside the range: offsets -0.5 .. +0.5 in tenths, in that order, each
    // taken only when strictly better than everything before it.
    void refine (DelayEstimate& result, const float* boom, const float* lav, std::int64_t n, std::int64_t lo, std::int64_t hi,
                 RefinementSums& kept, bool negate, bool absolute) const
    {
        if (! (lo < result.delaySamples && result.delaySamples < hi))
            return;
        const auto& sums = kept.around (fractionalSums, boom, lav, n, result.delaySamples);
        double bestScore = result.correlation;
        for (int k = -5; k <= 5; ++k)
        {
            const auto i = static_cast<std::size_t> (k + 5);
            auto s = scoreOf (sums.cross[i], sums.boomEnergy[i], sums.lavEnergy[i]);
            if (negate)
                s = negated (s);
            if (! s.valid)
                continue;
            const double score = absolute ? std::abs (s.correlation) : s.correlation;
            if (! (score > bestScore))
                continue;
            bestScore = score;
            result.correlation = score;
            result.refinedDelaySamples = result.delaySamples + static_cast<double> (k) / 10.0;
            result.polarity = (absolute && s.correlation < 0.0) ? -1 : +1;
        }
    }
};

const FractionalSums::Sums& DelayEstimator::RefinementSums::around (FractionalSums::Function function, const float* boom,
                                                                   const float* lav, std::int64_t n, std::int64_t c)
{
    for (const auto& e : entries)
        if (e.boom == boom && e.lav == lav && e.length == n && e.centre == c)
            return e.sums;

    auto& e = entries[older];
    older = 1 - older;
    function (boom, lav, n, static_cast<int> (c), e.sums);
    e.boom = boom;
    e.lav = lav;
    e.length = n;
    e.centre = c;
    return e.sums;
}

DelayEstimator::DelayEstimator (int rate, double maxDelayMs, bool absolute)
{
    maxLagSamples = maxLagSamplesFor (rate, maxDelayMs);
    sampleRate = rate;
    absoluteCorrelation = absolute;
    engine = std::make_unique<Engine> (maxLagSamples);
}

DelayEstimator::~DelayEstimator() = default;

DelayEstimator::DelayEstimator (const DelayEstimator& other)
    : sampleRate (other.sampleRate),
      maxLagSamples (other.maxLagSamples),
      absoluteCorrelation (other.absoluteCorrelation),
      engine (std::make_unique<Engine> (other.maxLagSamples))
{
}

DelayEstimator& DelayEstimator::operator= (const DelayEstimator& other)
{
    if (this != &other)
    {
        engine = std::make_unique<Engine> (other.maxLagSamples);
        sampleRate = other.sampleRate;
        maxLagSamples = other.maxLagSamples;
        absoluteCorrelation = other.absoluteCorrelation;
    }
    return *this;
}

DelayEstimate DelayEstimator::estimateIntegerDelay (const float* boom, const float* lav, std::size_t numSamples,
                                                    int center, int radius, RefinementSums* kept) const
{
    requireBuffers (boom, lav);
    if (numSamples == 0)
        return {};
    const auto range = rangeOf (center, radius, maxLagSamples);
    RefinementSums ownSums;
    return engine->estimate (boom, lav, static_cast<std::int64_t> (numSamples), range.lo, range.hi, absoluteCorrelation, nullptr,
                             kept != nullptr ? *kept : ownSums);
}

DelayEstimator::PolarityEstimates DelayEstimator::estimateBothPolarities (const float* boom, const float* lav, std::size_t numSamples,
                                                                         int center, int radius, RefinementSums* kept) const
{
    requireBuffers (boom, lav);
    if (numSamples == 0)
        return {};
    if (absoluteCorrelation)
    {
        // Magnitudes do not see the sign: the same search, with the opposite polarity.
        const auto normal = estimateIntegerDelay (boom, lav, numSamples, center, radius, kept);
        auto inverted = normal;
        if (normal.correlation > 0.0)
            inverted.polarity = -normal.polarity;
        return { normal, inverted };
    }
    const auto range = rangeOf (center, radius, maxLagSamples);
    PolarityEstimates both;
    RefinementSums ownSums;
    both.normal = engine->estimate (boom, lav, static_cast<std::int64_t> (numSamples), range.lo, range.hi, false, &both.inverted,
                                    kept != nullptr ? *kept : ownSums);
    return both;
}

std::vector<double> DelayEstimator::correlationCurve (const float* boom, const float* lav, std::size_t numSamples,
                                                      int minLag, int maxLag) const
{
    std::vector<double> curve;
    correlationCurve (boom, lav, numSamples, minLag, maxLag, curve);
    return curve;
}

void DelayEstimator::correlationCurve (const float* boom, const float* lav, std::size_t numSamples,
                                       int minLag, int maxLag, std::vector<double>& curve) const
{
    requireBuffers (boom, lav);
    curve.clear();

    const int lo = std::max (minLag, -maxLagSamples);
    const int hi = std::min (maxLag, maxLagSamples);
    if (hi < lo || numSamples == 0)
        return;

    curve.resize (static_cast<std::size_t> (std::int64_t { hi } - lo + 1), 0.0);
    forEachExactLag (engine->kernel, boom, lav, static_cast<std::int64_t> (numSamples), lo, hi,
                     [&] (std::int64_t lag, const LagScore& s)
                     {
                         if (s.valid)
                             curve[static_cast<std::size_t> (lag - lo)] = absoluteCorrelation ? std::abs (s.correlation) : s.correlation;
                     });
}

std::vector<float> normalizeForAnalysis (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float s : samples)
        peak = std::max (peak, std::abs (s));

    std::vector<float> result (samples);
    if (peak == 0.0f)
        return result;
    for (auto& s : result)
        s /= peak;
    return result;
}

} // namespace Veskar
