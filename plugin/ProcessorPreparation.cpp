#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The scope window: 20 ms of samples, halves rounded up, within 256 .. 4096. */
int scopeLengthFor (double sampleRate)
{
    return static_cast<int> (std::clamp (std::round (sampleRate * 0.02), 256.0, 4096.0));
}
} // namespace

void VeskarAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    preparedSampleRate.store (sampleRate, std::memory_order_relaxed);

    alignedScratch.resize (static_cast<std::size_t> (std::max (1, samplesPerBlock)));
    delayedReference.resize (alignedScratch.size());
    delayedTarget.resize (alignedScratch.size());
    processedOut.resize (alignedScratch.size());

    sumReferenceSquared = sumTargetSquared = sumReferenceTarget = 0.0;
    analyzedSamples.store (0, std::memory_order_relaxed);
    inputStatus.store (static_cast<int> (InputStatus::waitingForAudio), std::memory_order_relaxed);
    spectralArmed = { false, false };

    scopeLength = scopeLengthFor (sampleRate);
    scopeRingReference.assign (static_cast<std::size_t> (scopeLength), 0.0f);
    scopeRingProcessed.assign (static_cast<std::size_t> (scopeLength), 0.0f);
    scopeRingTarget.assign (static_cast<std::size_t> (scopeLength), 0.0f);
    if (static_cast<std::size_t> (scopeLength) > std::min (publishedReference.size(), publishedTarget.size()))
    {
        publishedReference.resize (static_cast<std::size_t> (scopeLength));
        publishedTarget.resize (static_cast<std::size_t> (scopeLength));
    }
    scopeWriteIndex = scopeFillCount = 0;
    bestScopeEnergy = 0.0;

    setLatencySamples (0);
}

void VeskarAudioProcessor::releaseResources()
{
    alignedScratch.clear();
    delayedReference.clear();
    delayedTarget.clear();
    processedOut.clear();
    referenceDelayLine.clear();
    targetDelayLine.clear();
    delayLinePosition = 0;

    scopeRingReference.clear();
    scopeRingProcessed.clear();
    scopeRingTarget.clear();
    scopeLength = scopeWriteIndex = scopeFillCount = 0;
    bestScopeEnergy = 0.0;

    inputStatus.store (static_cast<int> (InputStatus::waitingForAudio), std::memory_order_relaxed);
    analyzedSamples.store (0, std::memory_order_relaxed);
    spectralArmed = { false, false };

    latencyDelayLine.clear();
    latencyDelayPosition = 0;
}
