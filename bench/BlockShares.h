#pragma once

// What the block benchmarks share: the recording a real-time host would stream, and the worst
// and mean block times as shares of a block's duration.

#include "support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace BlockShares
{
/** The small buffer of a real-time host, where the per-hop measurement weighs most. */
constexpr std::size_t smallBlockSize = 64;

struct Recording
{
    std::vector<float> boom, lav;
};

/** 3 s of unrelated noise on the two inputs (no lock: every hop searches the whole range, music
    after its onset search gives up), 4 s of speech-like bursts and plucks with the target 6 ms
    late (the aligner locks, then tracks or holds), 0.7 s of silence (music re-arms), and 2 s of
    new material with the target 3 ms early and inverted (music re-arms and acquires again;
    dialogue keeps tracking its lock). */
inline Recording recordingAt (int rate)
{
    const auto seconds = [rate] (double s) { return static_cast<std::size_t> (s * rate); };
    const auto material = TestSignals::concatenated ({ TestSignals::speechLikeBursts (seconds (2.0), rate, 7),
                                                       TestSignals::plucks (seconds (2.0), rate, 8) });
    const auto again = TestSignals::concatenated ({ TestSignals::plucks (seconds (1.0), rate, 9),
                                                    TestSignals::speechLikeBursts (seconds (1.0), rate, 10) });
    const std::vector<float> silence (seconds (0.7), 0.0f);
    return { TestSignals::concatenated ({ TestSignals::whiteNoise (seconds (3.0), 1), material, silence, again }),
             TestSignals::concatenated ({ TestSignals::whiteNoise (seconds (3.0), 2), TestSignals::delayed (material, 6e-3 * rate),
                                          silence, TestSignals::inverted (TestSignals::delayed (again, -3e-3 * rate)) }) };
}

/** Keeps each block's best time over the iterations, so that a preemption on a busy machine does
    not pass for the cost of the block, and reports the worst and the mean. */
class BlockTimes
{
public:
    void add (benchmark::State& state, const std::vector<double>& blockSeconds)
    {
        if (best.empty())
            best = blockSeconds;
        for (std::size_t b = 0; b < best.size(); ++b)
            best[b] = std::min (best[b], blockSeconds[b]);
        state.SetIterationTime (worst());
    }

    void report (benchmark::State& state, int rate, std::size_t blockSize, const std::string& label) const
    {
        const double blockDuration = static_cast<double> (blockSize) / rate;
        state.counters["worst_share"] = worst() / blockDuration;
        state.counters["mean_share"] = std::accumulate (best.begin(), best.end(), 0.0) / static_cast<double> (best.size()) / blockDuration;
        state.SetLabel (label + ", " + std::to_string (blockSize) + "-sample blocks, time = worst block");
    }

private:
    double worst() const { return *std::max_element (best.begin(), best.end()); }

    std::vector<double> best;
};
} // namespace BlockShares
