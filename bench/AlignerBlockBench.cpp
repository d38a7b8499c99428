// The streaming aligner's process path in 64-sample blocks, as a real-time host with a small
// buffer drives it: the worst block's time as a share of the block's duration, for both settings
// constants at 48 and 96 kHz, with the fast delay search and (at 48 kHz) with the plain one.
// Each block's time is its best over the iterations, so that a preemption on a busy machine does
// not pass for the cost of the block.
//
// The recording is BlockShares::recordingAt: noise (no lock), material at a delay (lock), silence
// (music re-arms), material again.

#include "BlockShares.h"
#include "support/AlignerRun.h"

#include <benchmark/benchmark.h>

namespace
{
using Runner = AlignerRun (*) (bool, int, const std::vector<float>&, const std::vector<float>&, const std::vector<std::size_t>&);

void worstBlock (benchmark::State& state, Runner runner, bool music, int rate)
{
    const auto recording = BlockShares::recordingAt (rate);
    BlockShares::BlockTimes times;
    for (auto _ : state)
        times.add (state, runner (music, rate, recording.boom, recording.lav, { BlockShares::smallBlockSize }).blockSeconds);
    times.report (state, rate, BlockShares::smallBlockSize, music ? "music" : "dialogue");
}
} // namespace

BENCHMARK_CAPTURE (worstBlock, dialogue_fast_48k, FastSearchAligner::run, false, 48000)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (worstBlock, music_fast_48k, FastSearchAligner::run, true, 48000)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (worstBlock, dialogue_fast_96k, FastSearchAligner::run, false, 96000)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (worstBlock, music_fast_96k, FastSearchAligner::run, true, 96000)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (worstBlock, dialogue_plain_48k, PlainSearchAligner::run, false, 48000)->UseManualTime()->Iterations (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (worstBlock, music_plain_48k, PlainSearchAligner::run, true, 48000)->UseManualTime()->Iterations (2)->Unit (benchmark::kMicrosecond);
