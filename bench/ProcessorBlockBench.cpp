// The whole processor as a real-time host runs it: processBlock (input check, streaming aligner,
// delay lines, spectral stage, scope) in blocks of one host buffer size, for both modes at every
// common rate from 44.1 to 192 kHz and every power-of-two buffer from 16 to 8192 samples, on the
// recording of BlockShares::recordingAt (acquire, lock, re-arm, acquire again). Reports the worst
// block and the mean as shares of the block's duration; the mean share is the share of one core
// that one instance takes. One mode, rate or size alone: --benchmark_filter='dialogue/rate:96000/block:256/'.

#include "BlockShares.h"
#include "plugin/ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

namespace
{
const BlockShares::Recording& recordingAt (int rate)
{
    static std::map<int, BlockShares::Recording> recordings;
    auto [entry, isNew] = recordings.try_emplace (rate);
    if (isNew)
        entry->second = BlockShares::recordingAt (rate);
    return entry->second;
}

std::vector<double> blockSecondsOfOneRun (bool music, int rate, std::size_t blockSize, const BlockShares::Recording& recording)
{
    VeskarAudioProcessor processor;
    ProcessorHarness::setParameter (processor, "alignmentMode", music ? 1.0f : 0.0f);
    processor.prepareToPlay (rate, static_cast<int> (blockSize));

    juce::AudioBuffer<float> buffer (2, static_cast<int> (blockSize));
    juce::MidiBuffer midi;
    std::vector<double> seconds;
    seconds.reserve (recording.lav.size() / blockSize);
    for (std::size_t position = 0; position + blockSize <= recording.lav.size(); position += blockSize)
    {
        std::copy_n (recording.lav.data() + position, blockSize, buffer.getWritePointer (0));
        std::copy_n (recording.boom.data() + position, blockSize, buffer.getWritePointer (1));
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    return seconds;
}

void processorBlock (benchmark::State& state, bool music)
{
    const auto rate = static_cast<int> (state.range (0));
    const auto blockSize = static_cast<std::size_t> (state.range (1));
    const auto& recording = recordingAt (rate);
    BlockShares::BlockTimes times;
    for (auto _ : state)
        times.add (state, blockSecondsOfOneRun (music, rate, blockSize, recording));
    times.report (state, rate, blockSize, music ? "music" : "dialogue");
}

void hostSettings (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "rate", "block" });
    for (const int rate : { 44100, 48000, 88200, 96000, 176400, 192000 })
        for (int blockSize = 16; blockSize <= 8192; blockSize *= 2)
            benchmark->Args ({ rate, blockSize });
    benchmark->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
}
} // namespace

BENCHMARK_CAPTURE (processorBlock, dialogue, false)->Apply (hostSettings);
BENCHMARK_CAPTURE (processorBlock, music, true)->Apply (hostSettings);

int main (int argc, char** argv)
{
    // The parameter tree starts a timer at construction, so JUCE's message manager must exist,
    // and must go before the program's static objects do.
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
