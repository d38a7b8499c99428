#pragma once

// The onset evidence's loops written the plain way: each envelope walked on its own, one sample
// at a time, and the envelopes' cross-correlation one lag at a time, every entry index in
// ascending order, each sum a single chain. The engine must equal these to the last bit.

#include <algorithm>
#include <cmath>
#include <vector>

namespace Reference
{

/** Rise of the mean magnitude from one `stretch` of samples to the next, kept when positive, at
    every 4th sample: `entries` values, those of the first two stretches and past the input 0. */
inline std::vector<float> onsetEnvelope (const std::vector<float>& x, int stretch, std::size_t entries)
{
    std::vector<float> envelope (entries, 0.0f);
    const auto length = static_cast<int> (x.size());
    double recent = 0.0, previous = 0.0;
    std::size_t k = 0;
    const auto magnitude = [&x] (int i) { return static_cast<double> (std::abs (x[static_cast<std::size_t> (i)])); };
    for (int i = 0; i < length; ++i)
    {
        recent += magnitude (i);
        if (i >= stretch)
        {
            recent -= magnitude (i - stretch);
            previous += magnitude (i - stretch);
        }
        const bool emitted = i % 4 == 0 && k < entries;
        if (i >= 2 * stretch)
        {
            previous -= magnitude (i - 2 * stretch);
            if (emitted)
            {
                const double rise = (recent - previous) / stretch;
                envelope[k++] = rise > 0.0 ? static_cast<float> (rise) : 0.0f;
            }
        }
        else if (emitted)
            envelope[k++] = 0.0f;
    }
    return envelope;
}

/** Sum of boom[i] x lav[i + k] over every i with 0 <= i + k < boom.size(), at index maxLag + k
    for every lag k from -maxLag to maxLag. */
inline std::vector<double> envelopeLagSums (const std::vector<float>& boom, const std::vector<float>& lav, int maxLag)
{
    std::vector<double> sums (static_cast<std::size_t> (2 * maxLag + 1), 0.0);
    const auto entries = static_cast<int> (boom.size());
    for (int k = -maxLag; k <= maxLag; ++k)
    {
        double sum = 0.0;
        for (int i = std::max (0, -k); i < std::min (entries, entries - k); ++i)
            sum += static_cast<double> (boom[static_cast<std::size_t> (i)]) * lav[static_cast<std::size_t> (i + k)];
        sums[static_cast<std::size_t> (maxLag + k)] = sum;
    }
    return sums;
}

} // namespace Reference
