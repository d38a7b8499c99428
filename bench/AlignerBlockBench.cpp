// The streaming aligner's process path in 64-sample blocks, as a real-time host with a small
// buffer drives it: the worst block's time as a share of the block's duration, for both settings
// constants at 48 and 96 kHz, with the fast delay search and (at 48 kHz) with the plain one.
// Each block's time is its best over the iterations, so that a preemption on a busy machine does
// not pass for the cost of the block.
//
// The recording: 3 s of unrelated noise on the two inputs (no lock: every hop searches the whole
// range, music after its onset search gives up), then 4 s of speech-like bursts and plucks with
// the target 6 ms late (the aligner locks, then tracks or holds).

#include "support/AlignerRun.h"
#include "support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>

namespace
{
constexpr std::size_t blockSize = 64;

struct Recording
{
    std::vector<float> boom, lav;
};

Recording recordingAt (int rate)
{
    const auto seconds = [rate] (double s) { return static_cast<std::size_t> (s * rate); };
    const auto material = TestSignals::concatenated ({ TestSignals::speechLikeBursts (seconds (2.0), rate, 7),
                                                       TestSignals::plucks (seconds (2.0), rate, 8) });
    const auto late = TestSignals::delayed (material, 6e-3 * rate);
    return { TestSignals::concatenated ({ TestSignals::whiteNoise (seconds (3.0), 1), material }),
             TestSignals::concatenated ({ TestSignals::whiteNoise (seconds (3.0), 2), late }) };
}

using Runner = AlignerRun (*) (bool, int, const std::vector<float>&, const std::vector<float>&, const std::vector<std::size_t>&);

void worstBlock (benchmark::State& state, Runner runner, bool music, int rate)
{
    const auto recording = recordingAt (rate);
    std::vector<double> best;
    for (auto _ : state)
    {
        const auto run = runner (music, rate, recording.boom, recording.lav, { blockSize });
        if (best.empty())
            best = run.blockSeconds;
        for (std::size_t b = 0; b < best.size(); ++b)
            best[b] = std::min (best[b], run.blockSeconds[b]);
        state.SetIterationTime (*std::max_element (best.begin(), best.end()));
    }
    const double blockDuration = static_cast<double> (blockSize) / rate;
    state.counters["worst_share"] = *std::max_element (best.begin(), best.end()) / blockDuration;
    state.counters["mean_share"] = std::accumulate (best.begin(), best.end(), 0.0) / static_cast<double> (best.size()) / blockDuration;
    state.SetLabel (std::string (music ? "music" : "dialogue") + ", 64-sample blocks, time = worst block");
}
} // namespace

BENCHMARK_CAPTURE (worstBlock, dialogue_fast_48k, FastSearchAligner::run, false, 48000)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (worstBlock, music_fast_48k, FastSearchAligner::run, true, 48000)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (worstBlock, dialogue_fast_96k, FastSearchAligner::run, false, 96000)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (worstBlock, music_fast_96k, FastSearchAligner::run, true, 96000)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (worstBlock, dialogue_plain_48k, PlainSearchAligner::run, false, 48000)->UseManualTime()->Iterations (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (worstBlock, music_plain_48k, PlainSearchAligner::run, true, 48000)->UseManualTime()->Iterations (2)->Unit (benchmark::kMicrosecond);
