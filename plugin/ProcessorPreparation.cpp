#include "PluginProcessor.h"
#include "SpectralPresets.h"

#include <AlignerPresets.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
/** The scope window: 20 ms of samples, halves rounded up, within 256 .. 4096. */
int scopeLengthFor (double sampleRate)
{
    return static_cast<int> (std::clamp (std::round (sampleRate * 0.02), 256.0, 4096.0));
}

constexpr auto dialogue = static_cast<std::size_t> (AlignmentMode::dialogue);
constexpr auto music = static_cast<std::size_t> (AlignmentMode::music);
} // namespace

void VeskarAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    try
    {
        // The streaming aligner takes a whole number of hertz; a rate that does not fit an int
        // is refused here like any other rate the engines reject.
        if (! (sampleRate > 0.0 && sampleRate < static_cast<double> (std::numeric_limits<int>::max())))
            throw std::invalid_argument ("sampleRate must be positive");

        // All four engines are built before any is replaced, so a refusal leaves none half-made.
        const auto wholeHertz = static_cast<int> (sampleRate);
        auto dialogueAligner = std::make_unique<Veskar::StreamingAligner> (wholeHertz, Veskar::dialogueAlignerSettings);
        auto musicAligner = std::make_unique<Veskar::StreamingAligner> (wholeHertz, Veskar::musicAlignerSettings);
        auto dialogueSpectral = std::make_unique<SpectralPhaseAligner> (sampleRate, dialogueSpectralSettings);
        auto musicSpectral = std::make_unique<SpectralPhaseAligner> (sampleRate, musicSpectralSettings);

        preparedSampleRate.store (sampleRate, std::memory_order_relaxed);
        aligners[dialogue] = std::move (dialogueAligner);
        aligners[music] = std::move (musicAligner);
        spectralAligners[dialogue] = std::move (dialogueSpectral);
        spectralAligners[music] = std::move (musicSpectral);

        alignedScratch.resize (static_cast<std::size_t> (std::max (1, samplesPerBlock)));
        delayedReference.resize (alignedScratch.size());
        delayedTarget.resize (alignedScratch.size());
        processedOut.resize (alignedScratch.size());

        // Both modes' aligners have the same latency, so one pair of lines serves both.
        const int alignerLatency = aligners[dialogue]->latencySamples();
        const auto lineLength = static_cast<std::size_t> (std::max (1, alignerLatency));
        referenceDelayLine.assign (lineLength, 0.0f);
        targetDelayLine.assign (lineLength, 0.0f);
        delayLinePosition = 0;

        sumReferenceSquared = sumTargetSquared = sumReferenceTarget = 0.0;
        analyzedSamples.store (0, std::memory_order_relaxed);
        inputStatus.store (static_cast<int> (InputStatus::waitingForAudio), std::memory_order_relaxed);
        spectralArmed = { false, false };
        spectralStreamSamples = { 0, 0 };

        scopeLength = scopeLengthFor (sampleRate);
        scopeRingReference.assign (static_cast<std::size_t> (scopeLength), 0.0f);
        scopeRingProcessed.assign (static_cast<std::size_t> (scopeLength), 0.0f);
        scopeRingTarget.assign (static_cast<std::size_t> (scopeLength), 0.0f);
        // Within the capacity reserved at construction: the storage the editor reads stays put.
        if (static_cast<std::size_t> (scopeLength) > std::min (publishedReference.size(), publishedTarget.size()))
        {
            publishedReference.resize (static_cast<std::size_t> (scopeLength));
            publishedTarget.resize (static_cast<std::size_t> (scopeLength));
        }
        scopeWriteIndex = scopeFillCount = 0;
        bestScopeEnergy = 0.0;

        const int latency = alignerLatency + SpectralPhaseAligner::latencySamples;
        latencyDelayLine.assign (static_cast<std::size_t> (latency), 0.0f);
        latencyDelayPosition = 0;
        setLatencySamples (latency);
    }
    catch (const std::exception&)
    {
        // Never into the host: the processor stays unprepared and passes audio through untouched.
        releaseResources();
        setLatencySamples (0);
    }
}

void VeskarAudioProcessor::releaseResources()
{
    for (auto& aligner : aligners)
        aligner.reset();
    for (auto& spectral : spectralAligners)
        spectral.reset();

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
    spectralStreamSamples = { 0, 0 };

    latencyDelayLine.clear();
    latencyDelayPosition = 0;
}
