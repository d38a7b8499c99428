#pragma once

#include "ProcessorParameters.h"

#include <SpectralPhaseAligner.h>
#include <StreamingAligner.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The input check's verdict on the key input and the target, stored as an int. */
enum class InputStatus : int
{
    waitingForAudio = 0,       // under a quarter second analysed, or the target is silent
    receiving = 1,             // both carry signal and differ
    keyInputSilent = 2,        // the target carries signal, the key input does not
    keyInputMatchesTarget = 3  // both carry signal and are the same signal (correlation above 0.9995)
};

/** The plug-in's audio processor: a mono target (the lav) in and out, a mono reference (the
    boom) on the key input, and the five parameters of the parameter tree.

    Threading: constructed, described, saved and restored on the host's threads outside the
    audio callback; prepareToPlay and releaseResources never run during processBlock;
    processBlock and processBlockBypassed run on the audio thread and take no lock. The editor
    reads the atomic members and the published scope window (through copyPublishedScope) on the
    message thread. */
class VeskarAudioProcessor : public juce::AudioProcessor
{
public:
    /** Builds the buses and the parameter tree; allocates nothing for audio. */
    VeskarAudioProcessor();
    ~VeskarAudioProcessor() override;

    const juce::String getName() const override;

    /** Allocates. */
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    /** Passes the target through delayed by the reported latency, so that bypassing keeps the
        timing the host compensates for. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    /** Allocates the editor; the caller owns it. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** Allocates. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Allocates. Ignores anything that is not a saved state of this plug-in. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Mono main input and output; the key input mono or disabled. Public (the framework's
        checkBusesLayoutSupported refuses other bus counts before asking). */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The published estimate, its four members loaded one at a time. */
    Veskar::DelayEstimate publishedEstimate() const noexcept
    {
        Veskar::DelayEstimate e;
        e.delaySamples = latestDelaySamples.load (std::memory_order_relaxed);
        e.correlation = latestCorrelation.load (std::memory_order_relaxed);
        e.polarity = latestPolarity.load (std::memory_order_relaxed);
        e.refinedDelaySamples = latestRefinedDelaySamples.load (std::memory_order_relaxed);
        return e;
    }

    /** Copies the published scope window (delayed key input and delayed target, oldest sample
        first) into the caller's buffers, at most `capacity` samples each, and returns how many
        it copied. Retries while a publication overlaps the copy, so the result is one whole
        window. For the message thread; allocates nothing. */
    int copyPublishedScope (float* reference, float* target, int capacity) const noexcept;

    /** Sample rate of the last preparation, 0 before the first. */
    std::atomic<double> preparedSampleRate { 0.0 };

    juce::AudioProcessorValueTreeState parameters;

    // The published estimate (see publishedEstimate()), written at the end of every block that
    // runs the engines.
    std::atomic<int> latestDelaySamples { 0 };
    std::atomic<double> latestRefinedDelaySamples { 0.0 };
    std::atomic<double> latestCorrelation { 0.0 };
    std::atomic<int> latestPolarity { +1 };

    /** The last block ran the engines with a mono key input. */
    std::atomic<bool> keyInputValid { false };
    /** An InputStatus. */
    std::atomic<int> inputStatus { static_cast<int> (InputStatus::waitingForAudio) };
    /** Samples run through the input check since the last preparation. */
    std::atomic<std::int64_t> analyzedSamples { 0 };

    /** The published scope window, read through copyPublishedScope: its samples and
        publishedLength are accessed as relaxed atomics under scopeSequence. Reserved at the
        largest window in the constructor, so no preparation moves their storage. */
    std::vector<float> publishedReference;
    std::vector<float> publishedTarget;
    int publishedLength = 0;
    /** Odd while a publication copies; grows by 2 per publication, never reset. */
    std::atomic<std::uint32_t> scopeSequence { 0 };

private:
    const std::atomic<float>* alignmentModeValue;
    const std::atomic<float>* delayOffsetMsValue;
    const std::atomic<float>* polarityModeValue;
    const std::atomic<float>* phaseAmountValue;

    // One engine pair per AlignmentMode, rebuilt at every preparation.
    std::array<std::unique_ptr<Veskar::StreamingAligner>, 2> aligners;
    std::array<std::unique_ptr<SpectralPhaseAligner>, 2> spectralAligners;

    std::vector<float> alignedScratch;
    std::vector<float> delayedReference;
    std::vector<float> delayedTarget;
    std::vector<float> processedOut;
    std::vector<float> referenceDelayLine;
    std::vector<float> targetDelayLine;
    std::size_t delayLinePosition = 0;

    double sumReferenceSquared = 0.0;
    double sumTargetSquared = 0.0;
    double sumReferenceTarget = 0.0;
    std::array<bool, 2> spectralArmed { false, false };
    /** Samples each mode's spectral stage has taken since the last preparation. */
    std::array<std::int64_t, 2> spectralStreamSamples { 0, 0 };

    std::vector<float> scopeRingReference;
    std::vector<float> scopeRingProcessed;
    std::vector<float> scopeRingTarget;
    int scopeLength = 0;
    int scopeWriteIndex = 0;
    int scopeFillCount = 0;
    double bestScopeEnergy = 0.0;

    /** The target delayed by the reported latency, for the blocks that cannot align. */
    std::vector<float> latencyDelayLine;
    std::size_t latencyDelayPosition = 0;

    void passThroughDelayed (juce::AudioBuffer<float>& buffer) noexcept;
    void runInputCheck (const float* key, const float* target, int numSamples) noexcept;
    void runDelayLines (const float* key, const float* target, int numSamples) noexcept;
    void captureScope (int numSamples) noexcept;
    void publishIfLoudest() noexcept;
    void publishScope() noexcept;

    friend struct VeskarAudioProcessorInspector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeskarAudioProcessor)
};
