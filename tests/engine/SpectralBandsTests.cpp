/*
 * Checks how a 2048-point spectrum is split into ten bands. The edges are fixed from 0 to 16 kHz,
 * and the last edge is set one hertz above Nyquist. Band centres are midpoints, and every bin from
 * 1 to 1023 must find a band, with lower edges included in their band. The phase curve built from
 * per-band phases is linear between centres, flat outside them, and wrapped the short way round
 * pi. edgesFor feeds both bandContaining and centresOf, and phaseAt needs the steps that
 * wrappedSteps derives from the same phases.
 */
#include "SpectralBands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr std::size_t binsPerFrame = 1024; // bins 1 .. 1023 take part

// Counts the bins of one frame in each band, placing bin b at b * rate / 2048 Hz, and reports any
// bin that finds no band.
std::array<int, SpectralBands::numBands> binsPerBand (double sampleRate)
{
    const auto edges = SpectralBands::edgesFor (sampleRate);
    std::array<int, SpectralBands::numBands> counts {};
    for (std::size_t b = 1; b < binsPerFrame; ++b)
    {
        const auto band = SpectralBands::bandContaining (edges, static_cast<double> (b) * sampleRate * (1.0 / 2048.0));
        EXPECT_GE (band, 0) << "bin " << b << " at " << sampleRate << " Hz lies in no band";
        if (band >= 0)
            ++counts[static_cast<std::size_t> (band)];
    }
    return counts;
}
} // namespace

TEST (SpectralBands, edgesAndCentresFollowTheSampleRate)
{
    struct Case { double sampleRate, lastEdge, lastCentre; };
    // The last edge is Nyquist + 1, for example 24001 at 48 kHz, and the last centre is the
    // midpoint (16000 + 24001) / 2 = 20000.5. At 22050 Hz the last edge, 11026, lies below 16000,
    // and the last centre is set to 16000.
    for (const auto& c : { Case { 48000.0, 24001.0, 20000.5 }, Case { 44100.0, 22051.0, 19025.5 },
                           Case { 22050.0, 11026.0, 16000.0 } }) // a last band below 16 kHz is taken as empty
    {
        const auto edges = SpectralBands::edgesFor (c.sampleRate);
        const SpectralBands::Edges expectedEdges { 0, 120, 250, 500, 1000, 2000, 4000, 8000, 12000, 16000, c.lastEdge };
        EXPECT_EQ (edges, expectedEdges) << c.sampleRate;

        const SpectralBands::Centres expectedCentres { 60, 185, 375, 750, 1500, 3000, 6000, 10000, 14000, c.lastCentre };
        EXPECT_EQ (SpectralBands::centresOf (edges), expectedCentres) << c.sampleRate;
    }
}

TEST (SpectralBands, everyBinFindsItsBandWithLowerEdgesIncluded)
{
    // At 48 kHz a bin is 23.4375 Hz wide. The band from 8000 to 12000 Hz therefore holds bins 342
    // to 511, which is 170 bins, because bin 512 sits exactly on 12000 and belongs to the band
    // above. The counts add up to 1023.
    const std::array<int, SpectralBands::numBands> at48k { 5, 5, 11, 21, 43, 85, 171, 170, 171, 341 };
    EXPECT_EQ (binsPerBand (48000.0), at48k);
    const std::array<int, SpectralBands::numBands> at44k { 5, 6, 12, 23, 46, 93, 186, 186, 186, 280 };
    EXPECT_EQ (binsPerBand (44100.0), at44k);

    const auto edges = SpectralBands::edgesFor (48000.0);
    // A lower edge belongs to its own band and an upper edge to the next one. Frequencies at or
    // above the last edge, or below 0, return -1.
    EXPECT_EQ (SpectralBands::bandContaining (edges, 512 * 48000.0 / 2048), 8); // exactly 12000 Hz
    EXPECT_EQ (SpectralBands::bandContaining (edges, 11999.999), 7);
    EXPECT_EQ (SpectralBands::bandContaining (edges, 24001.0), -1);
    EXPECT_EQ (SpectralBands::bandContaining (edges, -1.0), -1);
}

TEST (SpectralBands, phaseIsLinearBetweenCentresAndFlatOutside)
{
    const auto centres = SpectralBands::centresOf (SpectralBands::edgesFor (48000.0));
    const SpectralBands::Phases phases { 0.1, 0.3, -0.2, 0.0, 0.5, 0.5, -0.7, 0.2, 0.4, -0.1 };
    const auto steps = SpectralBands::wrappedSteps (phases);

    struct Case { double frequency, phase; };
    // 187 Hz lies 2 Hz into the 190 Hz segment from 185 to 375, across which the phase falls by
    // 0.5. 8000 Hz lies halfway from 6000 to 10000, where the phase rises by 0.9 from -0.7.
    const Case cases[] = {
        { 10.0, 0.1 }, { 60.0, 0.1 },           // at or below the first centre
        { 122.5, 0.2 },                          // halfway between 60 and 185
        { 185.0, 0.3 },                          // a centre takes the end of the segment that reaches it
        { 187.0, 0.3 + 2.0 / 190.0 * -0.5 },
        { 8000.0, -0.7 + 0.5 * 0.9 },
        { 20000.5, -0.1 }, { 23000.0, -0.1 },    // above the last centre
    };
    for (const auto& c : cases)
        EXPECT_NEAR (SpectralBands::phaseAt (centres, phases, steps, c.frequency), c.phase, 1e-12) << c.frequency;
}

TEST (SpectralBands, neighbouringPhasesInterpolateTheShortWayRoundPi)
{
    SpectralBands::Phases phases {};
    phases[3] = 2.5;
    phases[4] = -2.5;
    phases[6] = -3.0;
    phases[7] = 3.0;
    const auto steps = SpectralBands::wrappedSteps (phases);
    // Each step is the next band's phase minus this band's, wrapped to within ±pi. From 2.5 to
    // -2.5 is -5, which becomes -5 + 2π ≈ 1.28. From -3 to 3 is 6, which becomes 6 - 2π. A step of
    // 2.5 needs no wrapping.
    EXPECT_NEAR (steps[3], -5.0 + 2.0 * std::numbers::pi, 1e-12);
    EXPECT_NEAR (steps[6], 6.0 - 2.0 * std::numbers::pi, 1e-12);
    EXPECT_NEAR (steps[4], 2.5, 1e-12);

    // Halfway from 750 Hz, where the phase is 2.5, the curve adds half of 2π - 5, which gives 2.5
    // - 2.5 + π = π.
    const auto centres = SpectralBands::centresOf (SpectralBands::edgesFor (48000.0));
    // Halfway from 750 to 1500 Hz the phase passes through pi rather than through 0.
    EXPECT_NEAR (SpectralBands::phaseAt (centres, phases, steps, 1125.0), std::numbers::pi, 1e-12);
}
