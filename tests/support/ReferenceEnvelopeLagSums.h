#pragma once

// The onset envelopes' cross-correlation written the plain way: one lag at a time, every entry
// index in ascending order, each sum a single chain. The engine's sums must equal these to the
// last bit.

#include <algorithm>
#include <vector>

namespace Reference
{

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
