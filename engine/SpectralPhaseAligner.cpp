#include "SpectralPhaseAligner.h"

#include "FiniteSample.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

// JUCE's fallback FFT takes a spin lock and uses alloca in every transform, which the audio
// path must not do; on Linux the transforms have to run on FFTW.
#if JUCE_LINUX && ! JUCE_DSP_USE_STATIC_FFTW
 #error "Build juce_dsp with JUCE_DSP_USE_STATIC_FFTW=1 and link fftw3f"
#endif

namespace
{
constexpr int fftOrder = 11;
constexpr std::size_t fftSize = std::size_t { 1 } << fftOrder;  // 2048
constexpr std::size_t hopSize = 512;
constexpr std::size_t overlapSize = 4 * fftSize;                  // output time t in slot t mod 8192
constexpr std::size_t lastBin = fftSize / 2 - 1;                  // bins 0 and 1024 stay as they are

// Four periodic Hann windows, squared and shifted by a hop, sum to exactly 1.5.
constexpr float overlapGain = 1.5f;

// A sample leaves once the last frame that covers it has run: one transform length later.
static_assert (SpectralPhaseAligner::latencySamples == static_cast<int> (fftSize));

// A frame teaches a band only when its energy is measurable and at least this coherent.
constexpr double minimumFrameNorm = 1e-12;
constexpr double minimumFrameCoherence = 0.05;
// Each accepted frame moves a band's smoothed sums a tenth of the way.
constexpr double keptShare = 0.9;
constexpr double newShare = 0.1;

// Only a phase this large and this coherent may use the full phase limit: smaller phases are
// usually measurement noise, larger ones usually a polarity-like inversion worth undoing.
constexpr double fullLimitMinimumPhase = 3.0 * std::numbers::pi / 4.0;
constexpr double fullLimitMinimumCoherence = 0.15;

int framesInWindow (double learningWindowMs, double sampleRate)
{
    const auto frames = std::round (learningWindowMs * sampleRate / 1000.0 / static_cast<double> (hopSize));
    // A window too long to count never stops learning.
    if (frames >= static_cast<double> (std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return std::max (1, static_cast<int> (frames));
}
} // namespace

SpectralPhaseAligner::SpectralPhaseAligner (double sampleRateToUse, SpectralPhaseAlignerSettings settingsToUse)
    : sampleRate (sampleRateToUse),
      settings (settingsToUse),
      fft (fftOrder),
      referenceFifo (fftSize, 0.0f),
      targetFifo (fftSize, 0.0f),
      window (fftSize, 0.0f),
      referenceSpectrum (2 * fftSize, 0.0f),
      targetSpectrum (2 * fftSize, 0.0f),
      overlapBuffer (overlapSize, 0.0f)
{
    // Written as negations so that NaN fails every test.
    if (! (sampleRate > 0.0 && std::isfinite (sampleRate))
        || ! (settings.learningWindowMs > 0.0)
        || ! (settings.phaseLimit > 0.0 && settings.phaseLimit <= std::numbers::pi))
        throw std::invalid_argument ("invalid spectral phase settings");

    learningFrames = framesInWindow (settings.learningWindowMs, sampleRate);

    for (std::size_t i = 0; i < fftSize; ++i)
        window[i] = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (i)
                                                               / static_cast<double> (fftSize)));

    bandEdges = SpectralBands::edgesFor (sampleRate);
    bandCentres = SpectralBands::centresOf (bandEdges);
}

void SpectralPhaseAligner::process (const float* reference, const float* target, float* output, std::size_t numSamples)
{
    if (reference == nullptr || target == nullptr || output == nullptr)
        throw std::invalid_argument ("spectral phase buffers must not be null");

    for (std::size_t i = 0; i < numSamples; ++i)
    {
        const auto s = totalSamples;
        const auto slot = static_cast<std::size_t> (s) % fftSize;
        referenceFifo[slot] = Veskar::finiteOrSilence (reference[i]);
        targetFifo[slot] = Veskar::finiteOrSilence (target[i]);
        totalSamples = s + 1;

        const auto frameStart = s - static_cast<std::int64_t> (fftSize - 1);
        if (frameStart >= 0 && static_cast<std::size_t> (frameStart) % hopSize == 0)
            runFrame (frameStart);

        // Time s carries the result for time s - 2048, to which every covering frame has added.
        if (s < static_cast<std::int64_t> (fftSize))
        {
            output[i] = 0.0f;
        }
        else
        {
            auto& accumulated = overlapBuffer[static_cast<std::size_t> (s - static_cast<std::int64_t> (fftSize)) % overlapSize];
            output[i] = accumulated / overlapGain;
            accumulated = 0.0f;
        }
    }
}

void SpectralPhaseAligner::resetBandState() noexcept
{
    smoothedCross.fill ({});
    smoothedNorm.fill (0.0);
    bandReady.fill (false);
    bandUpdates.fill (0);
}

double SpectralPhaseAligner::getBandPhase (std::size_t band) const
{
    if (! bandReady.at (band))
        return 0.0;

    const auto cross = smoothedCross[band];
    const auto norm = smoothedNorm[band];
    const auto phase = std::atan2 (cross.imag(), cross.real());
    const bool mayUseFullLimit = norm > 0.0
                              && std::abs (phase) >= fullLimitMinimumPhase
                              && std::abs (cross) / norm >= fullLimitMinimumCoherence;
    const auto limit = mayUseFullLimit ? settings.phaseLimit : std::min (settings.phaseLimit, basePhaseLimit_);
    return std::clamp (phase, -limit, limit);
}

void SpectralPhaseAligner::runFrame (std::int64_t firstSampleTime)
{
    const auto first = static_cast<std::size_t> (firstSampleTime);

    std::fill (referenceSpectrum.begin(), referenceSpectrum.end(), 0.0f);
    std::fill (targetSpectrum.begin(), targetSpectrum.end(), 0.0f);
    for (std::size_t c = 0; c < fftSize; ++c)
    {
        const auto j = (first + c) % fftSize;
        referenceSpectrum[c] = referenceFifo[j] * window[c];
        targetSpectrum[c] = window[c] * targetFifo[j];
    }

    fft.performRealOnlyForwardTransform (referenceSpectrum.data(), true);
    fft.performRealOnlyForwardTransform (targetSpectrum.data(), true);

    std::array<std::complex<double>, SpectralBands::numBands> cross {};
    std::array<double, SpectralBands::numBands> referenceEnergy {};
    std::array<double, SpectralBands::numBands> targetEnergy {};
    for (std::size_t b = 1; b <= lastBin; ++b)
    {
        const auto f = static_cast<double> (b) * sampleRate * (1.0 / static_cast<double> (fftSize));
        const auto band = SpectralBands::bandContaining (bandEdges, f);
        if (band < 0)
            continue;

        const auto i = static_cast<std::size_t> (band);
        const double rRe = referenceSpectrum[2 * b], rIm = referenceSpectrum[2 * b + 1];
        const double tRe = targetSpectrum[2 * b], tIm = targetSpectrum[2 * b + 1];
        // reference x conj (target)
        cross[i] += std::complex<double> (rRe * tRe + rIm * tIm, rIm * tRe - rRe * tIm);
        referenceEnergy[i] += rRe * rRe + rIm * rIm;
        targetEnergy[i] += tRe * tRe + tIm * tIm;
    }

    learnBands (cross, referenceEnergy, targetEnergy);
    rotateTarget();

    fft.performRealOnlyInverseTransform (targetSpectrum.data());

    for (std::size_t c = 0; c < fftSize; ++c)
        overlapBuffer[(first + c) % overlapSize] += targetSpectrum[c] * window[c];
}

void SpectralPhaseAligner::learnBands (const std::array<std::complex<double>, SpectralBands::numBands>& cross,
                                       const std::array<double, SpectralBands::numBands>& referenceEnergy,
                                       const std::array<double, SpectralBands::numBands>& targetEnergy)
{
    for (std::size_t i = 0; i < SpectralBands::numBands; ++i)
    {
        if (settings.limitLearning && bandUpdates[i] >= learningFrames)
            continue;

        const auto norm = std::sqrt (referenceEnergy[i] * targetEnergy[i]);
        if (! (norm > minimumFrameNorm && std::abs (cross[i]) > minimumFrameCoherence * norm))
            continue;

        if (bandReady[i])
        {
            smoothedCross[i] = { keptShare * smoothedCross[i].real() + newShare * cross[i].real(),
                                 keptShare * smoothedCross[i].imag() + newShare * cross[i].imag() };
            smoothedNorm[i] = keptShare * smoothedNorm[i] + newShare * norm;
        }
        else
        {
            smoothedCross[i] = cross[i];
            smoothedNorm[i] = norm;
            bandReady[i] = true;
        }
        // A band stops counting at the largest count: with an endless learning window it keeps
        // learning instead of overflowing.
        if (bandUpdates[i] < std::numeric_limits<int>::max())
            ++bandUpdates[i];
    }
}

void SpectralPhaseAligner::rotateTarget()
{
    SpectralBands::Phases phases {};
    for (std::size_t i = 0; i < SpectralBands::numBands; ++i)
        phases[i] = getBandPhase (i);
    const auto steps = SpectralBands::wrappedSteps (phases);

    for (std::size_t b = 1; b <= lastBin; ++b)
    {
        const auto f = static_cast<double> (b) * sampleRate * (1.0 / static_cast<double> (fftSize));
        const auto theta = SpectralBands::phaseAt (bandCentres, phases, steps, f) * amount;
        const auto c = std::cos (theta), s = std::sin (theta);
        const double re = targetSpectrum[2 * b], im = targetSpectrum[2 * b + 1];
        targetSpectrum[2 * b] = static_cast<float> (re * c - im * s);
        targetSpectrum[2 * b + 1] = static_cast<float> (re * s + im * c);
    }
}
