#pragma once

// The ten frequency bands of the spectral phase aligner: where they lie, which band a frequency
// falls in, and how the band phases are interpolated across the spectrum.

#include <array>
#include <cstddef>
#include <numbers>

namespace SpectralBands
{

constexpr std::size_t numBands = 10;

using Edges = std::array<double, numBands + 1>;
using Centres = std::array<double, numBands>;
using Phases = std::array<double, numBands>;
using Steps = std::array<double, numBands - 1>;

/** Band edges in Hz; the last band runs from 16 kHz to just above the Nyquist frequency. */
inline Edges edgesFor (double sampleRate)
{
    return { 0.0, 120.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 12000.0, 16000.0,
             sampleRate * 0.5 + 1.0 };
}

/** Band midpoints, the last band's upper edge taken as at least 16 kHz. */
inline Centres centresOf (const Edges& edges)
{
    Centres centres {};
    for (std::size_t i = 0; i + 1 < numBands; ++i)
        centres[i] = (edges[i] + edges[i + 1]) * 0.5;
    const auto lastUpper = edges[numBands] > edges[numBands - 1] ? edges[numBands] : edges[numBands - 1];
    centres[numBands - 1] = (lastUpper + edges[numBands - 1]) * 0.5;
    return centres;
}

/** The first band whose [lower, upper) range holds the frequency, or -1 for none. */
inline int bandContaining (const Edges& edges, double frequencyHz)
{
    for (std::size_t i = 0; i < numBands; ++i)
        if (edges[i] <= frequencyHz && frequencyHz < edges[i + 1])
            return static_cast<int> (i);
    return -1;
}

/** Phase steps between neighbouring bands, wrapped into [-pi, pi] so that interpolation takes
    the short way round. */
inline Steps wrappedSteps (const Phases& phases)
{
    constexpr double pi = std::numbers::pi;
    Steps steps {};
    for (std::size_t j = 0; j < steps.size(); ++j)
    {
        auto d = phases[j + 1] - phases[j];
        while (d > pi)
            d -= 2.0 * pi;
        while (d < -pi)
            d += 2.0 * pi;
        steps[j] = d;
    }
    return steps;
}

/** The phase at a frequency, linear between band centres and held flat below the first centre
    and above the last. */
inline double phaseAt (const Centres& centres, const Phases& phases, const Steps& steps, double frequencyHz)
{
    if (frequencyHz <= centres[0])
        return phases[0];

    for (std::size_t i = 1; i < numBands; ++i)
    {
        if (frequencyHz <= centres[i])
        {
            const auto width = centres[i] - centres[i - 1];
            const auto t = width > 0.0 ? (frequencyHz - centres[i - 1]) / width : 0.0;
            return phases[i - 1] + t * steps[i - 1];
        }
    }
    return phases[numBands - 1];
}

} // namespace SpectralBands
