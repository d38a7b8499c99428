#pragma once

// Spectral test material for the phase aligner: a constant phase rotation of a whole signal, and
// the per-band phase of one signal measured against another.

#include "SpectralBands.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace SpectralTestSignals
{

/** The signal with every positive frequency turned by `radians` (a circular all-pass: the
    signal is treated as one period). The length must be a power of two. */
inline std::vector<float> phaseRotated (const std::vector<float>& in, double radians)
{
    const auto order = juce::roundToInt (std::log2 (static_cast<double> (in.size())));
    const auto n = std::size_t { 1 } << order;
    jassert (n == in.size());

    juce::dsp::FFT fft (order);
    std::vector<float> buffer (2 * n, 0.0f);
    std::copy (in.begin(), in.end(), buffer.begin());
    fft.performRealOnlyForwardTransform (buffer.data(), true);

    const std::complex<double> turn = std::polar (1.0, radians);
    for (std::size_t b = 1; b < n / 2; ++b)
    {
        const auto rotated = std::complex<double> (buffer[2 * b], buffer[2 * b + 1]) * turn;
        buffer[2 * b] = static_cast<float> (rotated.real());
        buffer[2 * b + 1] = static_cast<float> (rotated.imag());
    }
    fft.performRealOnlyInverseTransform (buffer.data());
    return { buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t> (n) };
}

/** Per band, the phase by which `signal` leads `reference` over [begin, end): the angle of the
    sum of signal x conj (reference) over Hann-windowed 2048-point frames at a hop of 1024. */
inline SpectralBands::Phases bandPhaseLead (const std::vector<float>& reference, const std::vector<float>& signal,
                                            std::size_t begin, std::size_t end, double sampleRate)
{
    constexpr std::size_t size = 2048;
    juce::dsp::FFT fft (11);
    std::vector<float> r (2 * size), s (2 * size);
    std::array<std::complex<double>, SpectralBands::numBands> cross {};
    const auto edges = SpectralBands::edgesFor (sampleRate);

    for (auto start = begin; start + size <= end; start += size / 2)
    {
        std::fill (r.begin(), r.end(), 0.0f);
        std::fill (s.begin(), s.end(), 0.0f);
        for (std::size_t c = 0; c < size; ++c)
        {
            const auto w = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * c / size));
            r[c] = reference[start + c] * w;
            s[c] = signal[start + c] * w;
        }
        fft.performRealOnlyForwardTransform (r.data(), true);
        fft.performRealOnlyForwardTransform (s.data(), true);
        for (std::size_t b = 1; b < size / 2; ++b)
        {
            const auto band = SpectralBands::bandContaining (edges, static_cast<double> (b) * sampleRate / size);
            if (band >= 0)
                cross[static_cast<std::size_t> (band)] += std::complex<double> (s[2 * b], s[2 * b + 1])
                                                          * std::conj (std::complex<double> (r[2 * b], r[2 * b + 1]));
        }
    }

    SpectralBands::Phases phases {};
    for (std::size_t i = 0; i < phases.size(); ++i)
        phases[i] = std::arg (cross[i]);
    return phases;
}

} // namespace SpectralTestSignals
