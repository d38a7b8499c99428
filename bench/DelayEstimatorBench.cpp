// The delay estimator against the plain reference computation, side by side: the aligner's
// pre-lock hop (whole-range search of the target and of its inverse), its dialogue post-lock hop
// (tracking curve and the three-lag re-estimate with refinement), and their parts.

#include "DelayEstimator.h"
#include "support/ReferenceDelayEstimator.h"
#include "support/TestSignals.h"

#include <benchmark/benchmark.h>

namespace
{
// One analysis window as the aligner prepares it: 250 ms, Hann-weighted, the target a delayed
// and noisier copy of the reference, and its negation for the inverted search.
struct Window
{
    explicit Window (int sampleRate)
        : length (static_cast<std::size_t> (sampleRate / 4)),
          delaySamples (sampleRate / 150),
          boom (TestSignals::hannWeighted (TestSignals::speechLikeBursts (length, sampleRate, 1))),
          lav (TestSignals::hannWeighted (TestSignals::delayed (TestSignals::speechLikeBursts (length, sampleRate, 1), delaySamples + 0.3)))
    {
        const auto noise = TestSignals::whiteNoise (length, 2, 0.01f);
        for (std::size_t i = 0; i < length; ++i)
            lav[i] += noise[i];
        inverted = lav;
        for (auto& s : inverted)
            s = -s;
    }

    std::size_t length;
    int delaySamples;
    std::vector<float> boom, lav, inverted;
};

template <typename Estimator>
void preLockHop (benchmark::State& state, const Estimator& estimator, const Window& w)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (estimator.estimateIntegerDelay (w.boom.data(), w.lav.data(), w.length, 0, -1));
        benchmark::DoNotOptimize (estimator.estimateIntegerDelay (w.boom.data(), w.inverted.data(), w.length, 0, -1));
    }
}

template <typename Estimator>
void wholeRangeSearch (benchmark::State& state, const Estimator& estimator, const Window& w)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (estimator.estimateIntegerDelay (w.boom.data(), w.lav.data(), w.length, 0, -1));
}

// Dialogue after the lock: the curve over +-3 ms around the locked delay, then the re-estimate.
template <typename Estimator>
void postLockHop (benchmark::State& state, const Estimator& estimator, const Window& w, int radius, bool withRefinement)
{
    const int locked = w.delaySamples;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (estimator.correlationCurve (w.boom.data(), w.lav.data(), w.length, locked - radius, locked + radius));
        if (withRefinement)
            benchmark::DoNotOptimize (estimator.estimateIntegerDelay (w.boom.data(), w.lav.data(), w.length, locked, 1));
    }
}

// The tracking re-estimate alone: three lags around the locked delay, and the refinement.
template <typename Estimator>
void threeLagReEstimate (benchmark::State& state, const Estimator& estimator, const Window& w)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (estimator.estimateIntegerDelay (w.boom.data(), w.lav.data(), w.length, w.delaySamples, 1));
}

const Window window48k (48000);
const Window window96k (96000);
const Veskar::DelayEstimator fast48k (48000, 20.0, false);
const Veskar::DelayEstimator fast96k (96000, 20.0, false);
const Reference::ReferenceDelayEstimator plain48k (960, false);
const Reference::ReferenceDelayEstimator plain96k (1920, false);
} // namespace

BENCHMARK_CAPTURE (preLockHop, fast_48k, fast48k, window48k)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (preLockHop, reference_48k, plain48k, window48k)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (preLockHop, fast_96k, fast96k, window96k)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (preLockHop, reference_96k, plain96k, window96k)->Unit (benchmark::kMicrosecond);

BENCHMARK_CAPTURE (wholeRangeSearch, fast_12000x1921, fast48k, window48k)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (wholeRangeSearch, reference_12000x1921, plain48k, window48k)->Unit (benchmark::kMicrosecond);

BENCHMARK_CAPTURE (postLockHop, fast_48k, fast48k, window48k, 144, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (postLockHop, reference_48k, plain48k, window48k, 144, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (postLockHop, fast_96k, fast96k, window96k, 288, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (postLockHop, reference_96k, plain96k, window96k, 288, true)->Unit (benchmark::kMicrosecond);

BENCHMARK_CAPTURE (postLockHop, curveOnly_fast_289x12000, fast48k, window48k, 144, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (postLockHop, curveOnly_reference_289x12000, plain48k, window48k, 144, false)->Unit (benchmark::kMicrosecond);

BENCHMARK_CAPTURE (threeLagReEstimate, fast_48k, fast48k, window48k)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (threeLagReEstimate, reference_48k, plain48k, window48k)->Unit (benchmark::kMicrosecond);
