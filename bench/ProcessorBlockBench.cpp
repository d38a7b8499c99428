// The whole processor as a real-time host with a small buffer runs it: processBlock in 64-sample
// blocks (input check, streaming aligner, delay lines, spectral stage, scope), for both modes at
// 44.1, 48 and 96 kHz, on the recording of BlockShares::recordingAt (acquire, lock, re-arm,
// acquire again). Reports the worst block and the mean as shares of the block's duration; the
// mean share is the share of one core that one instance takes.

#include "BlockShares.h"
#include "plugin/ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
std::vector<double> blockSecondsOfOneRun (bool music, int rate, const BlockShares::Recording& recording)
{
    VeskarAudioProcessor processor;
    ProcessorHarness::setParameter (processor, "alignmentMode", music ? 1.0f : 0.0f);
    processor.prepareToPlay (rate, static_cast<int> (BlockShares::blockSize));

    juce::AudioBuffer<float> buffer (2, static_cast<int> (BlockShares::blockSize));
    juce::MidiBuffer midi;
    std::vector<double> seconds;
    seconds.reserve (recording.lav.size() / BlockShares::blockSize);
    for (std::size_t position = 0; position + BlockShares::blockSize <= recording.lav.size(); position += BlockShares::blockSize)
    {
        std::copy_n (recording.lav.data() + position, BlockShares::blockSize, buffer.getWritePointer (0));
        std::copy_n (recording.boom.data() + position, BlockShares::blockSize, buffer.getWritePointer (1));
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    return seconds;
}

void processorBlock (benchmark::State& state, bool music, int rate)
{
    const auto recording = BlockShares::recordingAt (rate);
    BlockShares::BlockTimes times;
    for (auto _ : state)
        times.add (state, blockSecondsOfOneRun (music, rate, recording));
    times.report (state, rate, music ? "music" : "dialogue");
}
} // namespace

BENCHMARK_CAPTURE (processorBlock, dialogue_44k1, false, 44100)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processorBlock, music_44k1, true, 44100)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processorBlock, dialogue_48k, false, 48000)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processorBlock, music_48k, true, 48000)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processorBlock, dialogue_96k, false, 96000)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processorBlock, music_96k, true, 96000)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);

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
