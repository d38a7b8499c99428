#include "DelayEstimator.h"
#include "support/TestSignals.h"

#include <benchmark/benchmark.h>

// The aligner's worst per-hop search: a 250 ms window at 48 kHz over the whole +-20 ms range
// (12000 samples, 1921 lags).
static void wholeRangeSearch (benchmark::State& state)
{
    const Veskar::DelayEstimator estimator (48000, 20.0, false);
    const auto boom = TestSignals::whiteNoise (12000, 1);
    const auto lav = TestSignals::shifted (boom, 313);
    for (auto _ : state)
        benchmark::DoNotOptimize (estimator.estimateIntegerDelay (boom.data(), lav.data(), boom.size(), 0, -1));
    state.SetLabel ("12000 samples x 1921 lags");
}
BENCHMARK (wholeRangeSearch)->Unit (benchmark::kMillisecond);
