#pragma once

// Synthesised test material: seeded noise, known integer and fractional delays, polarity flips.

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <algorithm>
#include <initializer_list>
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

/** Seeded random signs of a fixed magnitude: broadband, yet its level never rises or falls, so
    it has no onsets. */
inline std::vector<float> randomSigns (std::size_t length, std::uint32_t seed, float amplitude = 0.5f)
{
    std::mt19937 random (seed);
    std::bernoulli_distribution positive;
    std::vector<float> samples (length);
    for (auto& s : samples)
        s = positive (random) ? amplitude : -amplitude;
    return samples;
}

/** The samples through a one-pole low-pass pair: still broadband, but smooth enough for linear
    interpolation to read them accurately between samples. */
inline std::vector<float> smoothed (std::vector<float> samples, double coefficient = 0.6)
{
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

/** Seeded white noise through `smoothed`. */
inline std::vector<float> smoothNoise (std::size_t length, std::uint32_t seed, double coefficient = 0.6)
{
    return smoothed (whiteNoise (length, seed), coefficient);
}

/** The input at time t, read with a windowed-sinc interpolator (64 taps, Blackman window);
    outside the input reads as silence. */
inline double sincRead (const std::vector<float>& in, double t)
{
    constexpr int halfTaps = 32;
    const auto n = static_cast<std::int64_t> (in.size());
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
    return sum;
}

/** out[i] = in[i - delay] for a delay of any sign and fraction, read with `sincRead`. */
inline std::vector<float> delayed (const std::vector<float>& in, double delay, float gain = 1.0f)
{
    std::vector<float> out (in.size(), 0.0f);
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = static_cast<float> (sincRead (in, static_cast<double> (i) - delay) * gain);
    return out;
}

/** out[i] = in[i - delayAt(i)]: a delay that may change from sample to sample (a moving
    source), read with `sincRead`. */
inline std::vector<float> delayedAlong (const std::vector<float>& in, const std::function<double (std::size_t)>& delayAt)
{
    std::vector<float> out (in.size(), 0.0f);
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = static_cast<float> (sincRead (in, static_cast<double> (i) - delayAt (i)));
    return out;
}

/** Every sample negated: the target with inverted polarity. */
inline std::vector<float> inverted (std::vector<float> samples)
{
    for (auto& s : samples)
        s = -s;
    return samples;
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

/** Plucked, drum-like material: broadband bursts with an instant attack and an exponential
    decay (time constant `decaySeconds`), 120 to 350 ms apart with random levels, over a quiet
    noise floor. Every burst is a clear onset. */
inline std::vector<float> plucks (std::size_t length, int sampleRate, std::uint32_t seed, double decaySeconds = 0.03)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> gap (0.12, 0.35), level (0.3, 0.9), noise (-1.0, 1.0);
    std::vector<float> samples (length);
    double envelope = 0.0;
    const double decay = std::exp (-1.0 / (decaySeconds * sampleRate));
    auto nextOnset = static_cast<std::size_t> (gap (random) * sampleRate * 0.5);
    for (std::size_t i = 0; i < length; ++i)
    {
        if (i == nextOnset)
        {
            envelope = level (random);
            nextOnset += static_cast<std::size_t> (gap (random) * sampleRate);
        }
        samples[i] = static_cast<float> (noise (random) * (envelope + 1e-3));
        envelope *= decay;
    }
    return samples;
}

/** Broadband bursts shaped like syllables (60 to 220 ms, 5 ms raised-cosine edges) with short
    pauses (20 to 120 ms) of a quiet noise floor between them. */
inline std::vector<float> speechLikeBursts (std::size_t length, int sampleRate, std::uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> syllable (0.06, 0.22), pause (0.02, 0.12), level (0.2, 0.8), noise (-1.0, 1.0);
    std::vector<float> samples (length);
    const auto edge = static_cast<std::size_t> (0.005 * sampleRate);
    std::size_t i = 0;
    while (i < length)
    {
        const auto burst = static_cast<std::size_t> (syllable (random) * sampleRate);
        const double burstLevel = level (random);
        for (std::size_t k = 0; k < burst && i < length; ++k, ++i)
        {
            const auto fromEdge = std::min (k, burst - 1 - k);
            const double shape = fromEdge >= edge ? 1.0 : 0.5 - 0.5 * std::cos (std::numbers::pi * static_cast<double> (fromEdge) / static_cast<double> (edge));
            samples[i] = static_cast<float> (noise (random) * (burstLevel * shape + 1e-3));
        }
        const auto rest = static_cast<std::size_t> (pause (random) * sampleRate);
        for (std::size_t k = 0; k < rest && i < length; ++k, ++i)
            samples[i] = static_cast<float> (noise (random) * 1e-3);
    }
    return samples;
}

/** The pieces one after another. */
inline std::vector<float> concatenated (std::initializer_list<std::vector<float>> pieces)
{
    std::vector<float> out;
    for (const auto& piece : pieces)
        out.insert (out.end(), piece.begin(), piece.end());
    return out;
}

/** A sum of sines with the given periods in samples and equal amplitudes. */
inline std::vector<float> tones (std::size_t length, const std::vector<double>& periods, double phase = 0.0)
{
    std::vector<float> samples (length, 0.0f);
    for (std::size_t i = 0; i < length; ++i)
    {
        double sum = 0.0;
        for (const double period : periods)
            sum += std::sin (2.0 * std::numbers::pi * static_cast<double> (i) / period + phase);
        samples[i] = static_cast<float> (sum / static_cast<double> (periods.size()));
    }
    return samples;
}

/** Mostly zeros with `count` unit impulses (random sign) at seeded positions. */
inline std::vector<float> sparseImpulses (std::size_t length, std::size_t count, std::uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<std::size_t> position (0, length - 1);
    std::vector<float> samples (length, 0.0f);
    for (std::size_t k = 0; k < count; ++k)
        samples[position (random)] = (random() & 1) ? 1.0f : -1.0f;
    return samples;
}

/** The samples weighted by a periodic Hann window, in single precision, as the aligner does. */
inline std::vector<float> hannWeighted (std::vector<float> samples)
{
    const auto n = static_cast<double> (samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] *= static_cast<float> (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (i) / n));
    return samples;
}

} // namespace TestSignals
