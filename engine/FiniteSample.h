#pragma once

#include <cmath>

namespace Veskar
{
/** An input sample as the engines take it in: NaN and infinity count as silence, so that one
    bad sample from a host never stays in the rings, sums and band state that every later
    output depends on. */
inline float finiteOrSilence (float sample) noexcept
{
    return std::isfinite (sample) ? sample : 0.0f;
}
} // namespace Veskar
