#include "SpectralPhaseAligner.h"
#include "support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <numbers>

// One second of audio at 48 kHz in host-sized blocks of 512, with every band learning and
// rotating (the target is the inverted reference): the stage's cost per second of audio.
static void oneSecondAt48kHz (benchmark::State& state)
{
    constexpr std::size_t rate = 48000;
    constexpr std::size_t block = 512;
    const auto reference = TestSignals::whiteNoise (rate, 1);
    const auto target = TestSignals::shifted (reference, 0, -1.0f);
    std::vector<float> out (rate);
    SpectralPhaseAligner stage (static_cast<double> (rate), { false, 1000.0, std::numbers::pi });

    for (auto _ : state)
    {
        for (std::size_t i = 0; i < rate; i += block)
        {
            const auto n = std::min (block, rate - i);
            stage.process (reference.data() + i, target.data() + i, out.data() + i, n);
        }
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel ("time per second of audio");
}
BENCHMARK (oneSecondAt48kHz)->Unit (benchmark::kMillisecond);
