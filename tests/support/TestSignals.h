#pragma once

// Synthesised test material: seeded noise, known integer and fractional delays, polarity flips.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace TestSignals
{

/** Seeded white noise, uniform in [-amplitude, amplitude]. */
inline std::vector<float> whiteNoise (std::size_t length, std::uint32_t seed, float amplitude = 0.5f)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> samples (length);
    for (auto& s : samples)
        s = distribution (random);
    return samples;
}

/** Noise through a one-pole low-pass pair: broadband but smooth enough for linear interpolation
    to read it accurately between samples. */
inline std::vector<float> smoothNoise (std::size_t length, std::uint32_t seed, double coefficient = 0.6)
{
    auto samples = whiteNoise (length, seed);
    for (int pass = 0; pass < 2; ++pass)
    {
        double state = 0.0;
        for (auto& s : samples)
        {
            state = coefficient * state + (1.0 - coefficient) * s;
            s = static_cast<float> (state);
        }
    }
    return samples;
}

/** out[i] = in[i - delay] for a delay of any sign and fraction, read with a windowed-sinc
    interpolator (64 taps, Blackman window); outside the input reads as silence. */
inline std::vector<float> delayed (const std::vector<float>& in, double delay, float gain = 1.0f)
{
    constexpr int halfTaps = 32;
    const auto n = static_cast<std::int64_t> (in.size());
    std::vector<float> out (in.size(), 0.0f);
    for (std::int64_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) - delay;
        const auto base = static_cast<std::int64_t> (std::floor (t));
        const double frac = t - static_cast<double> (base);
        double sum = 0.0;
        for (int k = -halfTaps + 1; k <= halfTaps; ++k)
        {
            const auto index = base + k;
            if (index < 0 || index >= n)
                continue;
            const double x = static_cast<double> (k) - frac;
            const double sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (std::numbers::pi * x) / (std::numbers::pi * x);
            const double w = 0.42 + 0.5 * std::cos (std::numbers::pi * x / halfTaps)
                           + 0.08 * std::cos (2.0 * std::numbers::pi * x / halfTaps);
            sum += in[static_cast<std::size_t> (index)] * sinc * w;
        }
        out[static_cast<std::size_t> (i)] = static_cast<float> (sum * gain);
    }
    return out;
}

/** out[i] = gain * in[i - delay] for a whole-sample delay; exact, no interpolation. */
inline std::vector<float> shifted (const std::vector<float>& in, int delay, float gain = 1.0f)
{
    std::vector<float> out (in.size(), 0.0f);
    const auto n = static_cast<std::int64_t> (in.size());
    for (std::int64_t i = 0; i < n; ++i)
    {
        const auto source = i - delay;
        if (source >= 0 && source < n)
            out[static_cast<std::size_t> (i)] = gain * in[static_cast<std::size_t> (source)];
    }
    return out;
}

} // namespace TestSignals
