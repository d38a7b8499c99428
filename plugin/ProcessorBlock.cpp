// The road of one block: routing check, controls, then chunk by chunk the input check, the
// streaming aligner, the delay lines, the spectral stage and the scope capture; last the scope
// publication and the published estimate. Allocates nothing and takes no lock.

#include "PluginProcessor.h"

#include <FiniteSample.h>

#include <algorithm>
#include <cmath>

namespace
{
/** The spectral stage runs a frame each time its input count reaches a multiple of this. */
constexpr std::int64_t spectralFrameHop = 512;
} // namespace

void VeskarAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Decaying state (delay lines, overlap-add, band sums) never costs denormal arithmetic.
    const juce::ScopedNoDenormals noDenormals;

    const auto mode = static_cast<std::size_t> (ParameterReading::alignmentMode (alignmentModeValue));
    auto* aligner = aligners[mode].get();
    auto* spectral = spectralAligners[mode].get();

    const int keyChannels = getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0;
    const bool mainIsMono = getChannelCountOfBus (true, 0) == 1 && getChannelCountOfBus (false, 0) == 1
                         && buffer.getNumChannels() >= 1;
    if (! mainIsMono)
    {
        keyInputValid.store (false, std::memory_order_relaxed);
        return;
    }

    const bool ready = aligner != nullptr && spectral != nullptr
                    && keyChannels == 1 && buffer.getNumChannels() >= 2;
    keyInputValid.store (ready, std::memory_order_relaxed);
    if (! ready)
    {
        // Keeps the timing the host compensates for.
        passThroughDelayed (buffer);
        return;
    }

    aligner->setManualDelayOffsetMs (ParameterReading::delayOffsetMs (delayOffsetMsValue));
    aligner->setPolarityOverride (ParameterReading::polarityOverride (polarityModeValue));
    spectral->amount = ParameterReading::phaseAmount (phaseAmountValue);

    const auto* key = getBusBuffer (buffer, true, 1).getReadPointer (0);
    auto* target = getBusBuffer (buffer, false, 0).getWritePointer (0);
    const int numSamples = buffer.getNumSamples();
    const int capacity = static_cast<int> (alignedScratch.size());

    for (int p = 0; p < numSamples;)
    {
        // Chunks also end where the spectral stage runs a frame, so a band reset that a chunk
        // triggers reaches the same frame whatever block sizes the host delivers.
        const auto toNextFrame = spectralFrameHop - spectralStreamSamples[mode] % spectralFrameHop;
        const int n = static_cast<int> (std::min<std::int64_t> ({ numSamples - p, capacity, toNextFrame }));
        const auto count = static_cast<std::size_t> (n);

        runInputCheck (key + p, target + p, n);
        aligner->process (key + p, target + p, alignedScratch.data(), count);
        if (aligner->consumeRearmFlag())
            spectral->resetBandState();
        if (! spectralArmed[mode] && aligner->latestEstimate().correlation > 0.0)
        {
            spectral->resetBandState();
            spectralArmed[mode] = true;
        }
        runDelayLines (key + p, target + p, n);
        spectral->process (delayedReference.data(), alignedScratch.data(), processedOut.data(), count);
        spectralStreamSamples[mode] += n;
        std::copy_n (processedOut.data(), count, target + p);
        captureScope (n);
        p += n;
    }

    publishIfLoudest();

    const auto estimate = aligner->latestEstimate();
    latestDelaySamples.store (estimate.delaySamples, std::memory_order_relaxed);
    latestRefinedDelaySamples.store (estimate.refinedDelaySamples, std::memory_order_relaxed);
    latestCorrelation.store (estimate.correlation, std::memory_order_relaxed);
    latestPolarity.store (estimate.polarity, std::memory_order_relaxed);
}

void VeskarAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    passThroughDelayed (buffer);
}

void VeskarAudioProcessor::runInputCheck (const float* key, const float* target, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double k = Veskar::finiteOrSilence (key[i]);
        const double t = Veskar::finiteOrSilence (target[i]);
        sumReferenceSquared += k * k;
        sumTargetSquared += t * t;
        sumReferenceTarget += t * k;
    }

    const auto analysed = analyzedSamples.fetch_add (numSamples, std::memory_order_relaxed) + numSamples;
    const auto quarterSecond = static_cast<std::int64_t> (
        std::max (0.25 * preparedSampleRate.load (std::memory_order_relaxed), 1.0));
    if (analysed < quarterSecond)
        return;

    const auto count = static_cast<double> (analysed);
    auto status = InputStatus::receiving;
    if (std::sqrt (sumTargetSquared / count) <= 1e-5)
        status = InputStatus::waitingForAudio;
    else if (std::sqrt (sumReferenceSquared / count) <= 1e-5)
        status = InputStatus::keyInputSilent;
    else if (sumReferenceTarget / std::sqrt (sumReferenceSquared * sumTargetSquared) > 0.9995)
        status = InputStatus::keyInputMatchesTarget;
    inputStatus.store (static_cast<int> (status), std::memory_order_relaxed);
}

void VeskarAudioProcessor::runDelayLines (const float* key, const float* target, int numSamples) noexcept
{
    // Read before write: each line delays by exactly its length, the aligner's latency.
    auto q = delayLinePosition;
    const auto length = referenceDelayLine.size();
    for (std::size_t i = 0; i < static_cast<std::size_t> (numSamples); ++i)
    {
        // What the aligner takes in as silence is silence in the scope and the latency line too.
        const float k = Veskar::finiteOrSilence (key[i]);
        const float t = Veskar::finiteOrSilence (target[i]);
        delayedReference[i] = referenceDelayLine[q];
        delayedTarget[i] = targetDelayLine[q];
        referenceDelayLine[q] = k;
        targetDelayLine[q] = t;
        q = (q + 1) % length;

        // The latency line runs along, so a later bypassed or unaligned block continues the
        // stream at the same timing.
        latencyDelayLine[latencyDelayPosition] = t;
        latencyDelayPosition = (latencyDelayPosition + 1) % latencyDelayLine.size();
    }
    delayLinePosition = q;
}

void VeskarAudioProcessor::passThroughDelayed (juce::AudioBuffer<float>& buffer) noexcept
{
    if (latencyDelayLine.empty() || buffer.getNumChannels() < 1)
        return;

    auto* channel = buffer.getWritePointer (0);
    const auto length = latencyDelayLine.size();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float input = channel[i];
        channel[i] = latencyDelayLine[latencyDelayPosition];
        latencyDelayLine[latencyDelayPosition] = input;
        latencyDelayPosition = (latencyDelayPosition + 1) % length;
    }
}
