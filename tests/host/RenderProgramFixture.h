#pragma once

// A lav/boom pair with a known delay and polarity, rendered by the built render program.

#include "support/AudioFiles.h"
#include "support/RenderProgram.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace RenderProgramFixture
{

constexpr double sampleRate = 48000.0;
constexpr std::size_t length = 3 * 48000;
// From here on the aligner has locked (dialogue acquires within 1.625 s) and its crossfade is over.
constexpr std::size_t lockedFrom = 96000;

/** A lag in samples and the normalised correlation found there. */
struct Lag
{
    double samples = 0.0;
    double correlation = 0.0;
};

/** The lag of `signal` against `reference` over [from, to) with the most correlation, refined
    to a fraction of a sample by a parabola through the peak, and the normalised correlation
    there (negative when the signal is inverted). A positive lag means the signal is late. */
inline Lag lagOf (const std::vector<float>& signal, const std::vector<float>& reference, std::size_t from, std::size_t to)
{
    constexpr int maxLag = 64;
    const auto correlationAt = [&] (int lag)
    {
        double sum = 0.0, energySignal = 0.0, energyReference = 0.0;
        for (auto n = from; n < to; ++n)
        {
            const auto r = reference[n];
            const auto s = signal[static_cast<std::size_t> (static_cast<std::int64_t> (n) + lag)];
            sum += static_cast<double> (r) * s;
            energySignal += static_cast<double> (s) * s;
            energyReference += static_cast<double> (r) * r;
        }
        return sum / std::sqrt (energySignal * energyReference + 1e-30);
    };

    int best = 0;
    double bestMagnitude = -1.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
        if (const auto magnitude = std::abs (correlationAt (lag)); magnitude > bestMagnitude)
        {
            bestMagnitude = magnitude;
            best = lag;
        }

    const auto sign = correlationAt (best) < 0.0 ? -1.0 : 1.0;
    const auto left = sign * correlationAt (best - 1), centre = sign * correlationAt (best), right = sign * correlationAt (best + 1);
    const auto curvature = left - 2.0 * centre + right;
    const auto offset = curvature < 0.0 ? 0.5 * (left - right) / curvature : 0.0;
    return { best + offset, sign * centre };
}

struct RenderProgramTest : ::testing::Test
{
    /** Writes a boom of smooth noise and a lav that is the boom arriving `delaySamples` later,
        with the given polarity; both as 32-bit float, so the output is 32-bit float too and
        every bit of it can be compared. */
    void makePair (double delaySamples, float polarity)
    {
        boom = TestSignals::smoothNoise (length, 11);
        const auto lav = TestSignals::delayed (boom, delaySamples, polarity);
        AudioFiles::writeMono (folder.file ("lav.wav"), lav, sampleRate, 32);
        AudioFiles::writeMono (folder.file ("boom.wav"), boom, sampleRate, 32);
    }

    RenderProgram::Result render (const char* build, const char* output, std::initializer_list<juce::String> extra = {})
    {
        std::vector<juce::String> arguments { "--target", folder.file ("lav.wav").getFullPathName(),
                                              "--reference", folder.file ("boom.wav").getFullPathName(),
                                              "--output", folder.file (output).getFullPathName(),
                                              "--build", build, "--json" };
        arguments.insert (arguments.end(), extra);
        auto result = RenderProgram::run (arguments, folder.path());
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return result;
    }

    std::vector<float> samplesOf (const char* output) const
    {
        return AudioFiles::read (folder.file (output)).samples;
    }

    AudioFiles::TemporaryFolder folder;
    std::vector<float> boom;
};

} // namespace RenderProgramFixture
