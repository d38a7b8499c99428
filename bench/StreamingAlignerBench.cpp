// Costs of the streaming aligner at 48 kHz with the two settings constants, in host-sized calls
// of 512 samples.

#include "AlignerPresets.h"
#include "StreamingAligner.h"
#include "engine/StreamingAlignerProbe.h"
#include "support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int rate = 48000;
constexpr std::size_t callSize = 512;

/** Feeds boom and lav (looped) in calls of 512 samples; the caller times chosen calls. */
class Feeder
{
public:
    Feeder (Veskar::StreamingAligner& a, std::vector<float> b, std::vector<float> l)
        : aligner (a), boom (std::move (b)), lav (std::move (l)), out (callSize) {}

    /** Whether the next call reaches the stream time of an update (window, then every hop). */
    bool nextCallUpdates (std::int64_t window, std::int64_t hop) const
    {
        const auto end = fed + static_cast<std::int64_t> (callSize);
        if (end < window)
            return false;
        const auto lastUpdate = window + (end - window) / hop * hop;
        return lastUpdate > fed;
    }

    /** One call; returns its duration in seconds. */
    double call()
    {
        if (position + callSize > boom.size())
            position = 0;
        const auto start = std::chrono::steady_clock::now();
        aligner.process (boom.data() + position, lav.data() + position, out.data(), callSize);
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (out.data());
        position += callSize;
        fed += static_cast<std::int64_t> (callSize);
        return std::chrono::duration<double> (stop - start).count();
    }

    void skip (std::int64_t samples)
    {
        while (samples > 0)
        {
            call();
            samples -= static_cast<std::int64_t> (callSize);
        }
    }

    /** Runs untimed calls up to the next one that updates, and returns the time of that one. */
    double timeNextUpdatingCall (std::int64_t window, std::int64_t hop)
    {
        while (! nextCallUpdates (window, hop))
            call();
        return call();
    }

private:
    Veskar::StreamingAligner& aligner;
    std::vector<float> boom, lav, out;
    std::size_t position = 0;
    std::int64_t fed = 0;
};

const Veskar::StreamingAlignerSettings& settingsOf (std::int64_t mode)
{
    return mode == 0 ? Veskar::dialogueAlignerSettings : Veskar::musicAlignerSettings;
}

const char* nameOf (std::int64_t mode) { return mode == 0 ? "dialogue" : "music"; }

// Uncorrelated inputs never lock, and without onsets music gives its onset search up at
// acquisition (within the first second): from then on every update searches the whole range.
void preLockUpdateCall (benchmark::State& state)
{
    Veskar::StreamingAligner aligner (rate, settingsOf (state.range (0)));
    Feeder feeder (aligner, TestSignals::randomSigns (2 * rate, 1), TestSignals::randomSigns (2 * rate, 2));
    feeder.skip (rate);
    for (auto _ : state)
        state.SetIterationTime (feeder.timeNextUpdatingCall (12000, 2400));
    state.SetLabel (std::string (nameOf (state.range (0))) + ": one 512-sample call with a whole-range update");
}

void preLockAudioSecond (benchmark::State& state)
{
    Veskar::StreamingAligner aligner (rate, settingsOf (state.range (0)));
    Feeder feeder (aligner, TestSignals::randomSigns (2 * rate, 3), TestSignals::randomSigns (2 * rate, 4));
    feeder.skip (rate);
    for (auto _ : state)
    {
        double seconds = 0.0;
        for (std::size_t n = 0; n < rate / callSize; ++n)
            seconds += feeder.call();
        state.SetIterationTime (seconds * static_cast<double> (rate) / static_cast<double> ((rate / callSize) * callSize));
    }
    state.SetLabel (std::string (nameOf (state.range (0))) + ": one second of audio before the lock");
}

// Dialogue after its lock: curve tracking along 289 lags every hop.
void dialogueTrackingUpdateCall (benchmark::State& state)
{
    Veskar::StreamingAligner aligner (rate, Veskar::dialogueAlignerSettings);
    const auto boom = TestSignals::smoothNoise (2 * rate, 5);
    Feeder feeder (aligner, boom, TestSignals::delayed (boom, 20.4));
    Veskar::StreamingAlignerProbe { aligner }.lockAt (20.0);
    feeder.skip (rate / 2);
    for (auto _ : state)
        state.SetIterationTime (feeder.timeNextUpdatingCall (12000, 2400));
    state.SetLabel ("dialogue: one 512-sample call with a curve-tracking update");
}

// Music before its coarse lock: onset evidence only. Re-arming keeps it gathering. The argument
// is the sample rate: the window (250 ms) and the delay range, and so the evidence's two
// dimensions, grow with it.
void musicOnsetUpdateCall (benchmark::State& state)
{
    const auto sampleRate = static_cast<int> (state.range (0));
    Veskar::StreamingAligner aligner (sampleRate, Veskar::musicAlignerSettings);
    const auto boom = TestSignals::plucks (static_cast<std::size_t> (2 * sampleRate), sampleRate, 6);
    Feeder feeder (aligner, boom, TestSignals::shifted (boom, 100));
    for (auto _ : state)
    {
        state.SetIterationTime (feeder.timeNextUpdatingCall (sampleRate / 4, sampleRate / 20));
        aligner.rearmAcquisition();
    }
    state.SetLabel ("music: one 512-sample call with an onset-evidence update");
}
} // namespace

BENCHMARK (preLockUpdateCall)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (preLockAudioSecond)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (dialogueTrackingUpdateCall)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (musicOnsetUpdateCall)->Arg (48000)->Arg (96000)->UseManualTime()->Unit (benchmark::kMillisecond);
