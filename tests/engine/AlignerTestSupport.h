#pragma once

// Streaming helpers and tuning records shared by the streaming aligner's tests.

#include "AlignerPresets.h"
#include "StreamingAligner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace AlignerTest
{

constexpr int rate = 48000;

/** Streams boom and lav through the aligner in calls of `chunk` samples (0: one call) and returns
    the output. `afterChunk` runs after every call, given the stream time reached. */
inline std::vector<float> stream (Veskar::StreamingAligner& aligner, const std::vector<float>& boom, const std::vector<float>& lav,
                                  std::size_t chunk = 0, const std::function<void (std::size_t)>& afterChunk = {})
{
    std::vector<float> out (lav.size());
    const std::size_t step = chunk == 0 ? std::max<std::size_t> (lav.size(), 1) : chunk;
    for (std::size_t start = 0; start < lav.size(); start += step)
    {
        const auto n = std::min (step, lav.size() - start);
        aligner.process (boom.data() + start, lav.data() + start, out.data() + start, n);
        if (afterChunk)
            afterChunk (start + n);
    }
    return out;
}

/** Stream time (a multiple of `hop`) at which the first estimate was published, or -1. Streams
    the whole input hop by hop. */
inline std::int64_t firstPublicationTime (Veskar::StreamingAligner& aligner, const std::vector<float>& boom, const std::vector<float>& lav,
                                          std::size_t hop, std::vector<float>* out = nullptr)
{
    std::int64_t published = -1;
    auto result = stream (aligner, boom, lav, hop, [&] (std::size_t time)
    {
        if (published < 0 && aligner.latestEstimate().correlation > 0.0)
            published = static_cast<std::int64_t> (time);
    });
    if (out != nullptr)
        *out = std::move (result);
    return published;
}

/** A small, fast tuning at 48 kHz: 20 ms windows every 5 ms over +-2 ms, locking on the strongest
    candidate after 50 ms and deciding the polarity on two votes. For tests whose behaviour does
    not depend on the full-size windows. */
inline Veskar::StreamingAlignerSettings fastSettings()
{
    auto s = Veskar::dialogueAlignerSettings;
    s.windowMs = 20.0;
    s.hopMs = 5.0;
    s.maxDelayMs = 2.0;
    s.acquisitionMs = 50.0;
    s.minPolarityVotes = 2;
    s.crossfadeMs = 1.0;
    s.curveRadiusMs = 1.0;
    s.transitionRadiusMs = 0.5;
    s.maxManualOffsetMs = 2.0;
    return s;
}

/** Pearson correlation of a and b over [begin, end). */
inline double similarity (const std::vector<float>& a, const std::vector<float>& b, std::size_t begin, std::size_t end)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = begin; i < end; ++i)
    {
        ab += static_cast<double> (a[i]) * b[i];
        aa += static_cast<double> (a[i]) * a[i];
        bb += static_cast<double> (b[i]) * b[i];
    }
    return ab / std::sqrt (aa * bb);
}

} // namespace AlignerTest
