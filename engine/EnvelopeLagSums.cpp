#include "EnvelopeLagSums.h"

#include <algorithm>
#include <cassert>

namespace Veskar
{
namespace
{
void gatherNonZero (const std::vector<float>& envelope, std::vector<int>& indices)
{
    indices.clear();
    for (std::size_t i = 0; i < envelope.size(); ++i)
        if (envelope[i] != 0.0f)
            indices.push_back (static_cast<int> (i));
}
} // namespace

EnvelopeLagSums::EnvelopeLagSums (std::size_t entries, int maxLagToSum)
    : maxLag (maxLagToSum), sums (static_cast<std::size_t> (2 * maxLagToSum + 1), 0.0)
{
    boomEntries.reserve (entries);
    lavEntries.reserve (entries);
}

const std::vector<double>& EnvelopeLagSums::compute (const std::vector<float>& boom, const std::vector<float>& lav)
{
    assert (boom.size() == lav.size() && boom.size() <= boomEntries.capacity());
    gatherNonZero (boom, boomEntries);
    gatherNonZero (lav, lavEntries);
    std::fill (sums.begin(), sums.end(), 0.0);

    // For each boom entry i, the lav entries j within i +- maxLag add to lag j - i; the window
    // of lav entries only moves forward as i grows.
    auto windowStart = lavEntries.begin();
    for (const int i : boomEntries)
    {
        const double b = boom[static_cast<std::size_t> (i)];
        windowStart = std::lower_bound (windowStart, lavEntries.end(), i - maxLag);
        for (auto j = windowStart; j != lavEntries.end() && *j <= i + maxLag; ++j)
            sums[static_cast<std::size_t> (*j - i + maxLag)] += b * lav[static_cast<std::size_t> (*j)];
    }
    return sums;
}

} // namespace Veskar
