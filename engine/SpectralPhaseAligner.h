#pragma once

#include "SpectralBands.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

/** Tuning of the spectral phase aligner, passed by value. */
struct SpectralPhaseAlignerSettings
{
    bool limitLearning;      // stop updating a band after learningWindowMs worth of accepted frames
    double learningWindowMs; // > 0; turned into a count of 512-sample frames
    double phaseLimit;       // largest correction a band may apply, in radians; > 0 and <= pi
};

/** Turns the residual phase of an already time-aligned target towards a reference, band by band.

    A 2048-point short-time transform at a hop of 512 (periodic Hann window for analysis and
    synthesis, overlap-add) measures in ten bands the smoothed phase of the reference relative to
    the target, limits it, interpolates it between band centres and rotates the target's spectrum
    by it times `amount`. The output is the result for the input 2048 samples earlier.

    Cost: every 512 samples two forward and one inverse real 2048-point transforms and two passes
    over 1023 bins; a few operations per sample in between. Only the constructor allocates.

    Threading: audio thread only, one call at a time, no locks. The owner writes `amount` and
    calls resetBandState on the same thread between process calls. */
class SpectralPhaseAligner
{
public:
    /** The limit every band keeps unless its phase is large and coherent enough for
        settings.phaseLimit. */
    static constexpr double basePhaseLimit_ = std::numbers::pi / 4.0;

    /** How many samples the output runs behind its inputs. */
    static constexpr int latencySamples = 2048;

    /** Allocates the transform and all buffers. Throws std::invalid_argument
        "invalid spectral phase settings" for a sample rate that is not positive and finite, a
        learning window that is not positive or a phase limit outside (0, pi]. */
    SpectralPhaseAligner (double sampleRate, SpectralPhaseAlignerSettings settings);

    /** Writes numSamples outputs: 0 for the first 2048, then the rotated target delayed by 2048.
        Output may be the same buffer as target or reference. Throws std::invalid_argument
        "spectral phase buffers must not be null" when a pointer is null (even for zero samples),
        before changing anything. */
    void process (const float* reference, const float* target, float* output, std::size_t numSamples);

    /** Forgets every band's learned phase; the stream itself runs on without a gap. */
    void resetBandState() noexcept;

    // Read-only view of the learned band state.
    bool isBandReady (std::size_t band) const { return bandReady.at (band); }
    int getBandUpdates (std::size_t band) const { return bandUpdates.at (band); }

    /** The limited phase the next frame applies to the band before `amount`; 0 until the band
        has accepted a frame. */
    double getBandPhase (std::size_t band) const;

private:
    double sampleRate;
    SpectralPhaseAlignerSettings settings;

public:
    /** Fraction of each band's phase that is applied, 0 to 1; acts from the next frame on. */
    double amount = 1.0;

private:
    int learningFrames = 1;
    juce::dsp::FFT fft;
    std::vector<float> referenceFifo;
    std::vector<float> targetFifo;
    std::vector<float> window;
    std::vector<float> referenceSpectrum;
    std::vector<float> targetSpectrum;
    std::vector<float> overlapBuffer;
    SpectralBands::Edges bandEdges {};
    SpectralBands::Centres bandCentres {};
    std::array<std::complex<double>, SpectralBands::numBands> smoothedCross {};
    std::array<double, SpectralBands::numBands> smoothedNorm {};
    std::array<bool, SpectralBands::numBands> bandReady {};
    std::array<int, SpectralBands::numBands> bandUpdates {};
    std::int64_t totalSamples = 0;

    void runFrame (std::int64_t firstSampleTime);
    void learnBands (const std::array<std::complex<double>, SpectralBands::numBands>& cross,
                     const std::array<double, SpectralBands::numBands>& referenceEnergy,
                     const std::array<double, SpectralBands::numBands>& targetEnergy);
    void rotateTarget();
};
