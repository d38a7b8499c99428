// The per-sample road: silence watch, ring write, hop clock, delayed read and polarity gain.

#include "StreamingAligner.h"

#include "FiniteSample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace Veskar
{
namespace
{
// Raised-cosine weight of crossfade sample k of fadeLength: 0 at k = 0, exactly 1 at fadeLength.
double crossfadeWeight (int k, int fadeLength)
{
    // Halfway through (k = 240 of 480) the weight is cos(pi / 2) x -0.5 + 0.5, which is 0.5.
    return std::cos ((static_cast<double> (k) / static_cast<double> (fadeLength)) * std::numbers::pi) * -0.5 + 0.5;
}
} // namespace

void StreamingAligner::process (const float* boom, const float* lav, float* out, std::size_t numSamples)
{
    // Throws before touching any state, even when numSamples is 0.
    if (boom == nullptr || lav == nullptr || out == nullptr)
        throw std::invalid_argument ("streaming buffers must not be null");

    // Worked out once per call; a length of 0 switches the silence watch off.
    const auto silenceLength = static_cast<std::uint64_t> (std::max (toSamples (settings.silenceRearmMs), 0));
    const double threshold = settings.activityThreshold;
    const std::size_t ringSize = lavRing.size();

    for (std::size_t i = 0; i < numSamples; ++i)
    {
        const float boomSample = finiteOrSilence (boom[i]);
        const float lavSample = finiteOrSilence (lav[i]);

        if (silenceLength > 0)
        {
            const bool silent = static_cast<double> (std::abs (boomSample)) <= threshold
                             && static_cast<double> (std::abs (lavSample)) <= threshold;
            if (! silent)
                silentRunSamples = 0;
            else if (++silentRunSamples == silenceLength && locked)
            {
                rearmAcquisition();
                rearmFlag = true;
            }
        }

        boomRing[writeIndex] = boomSample;
        lavRing[writeIndex] = lavSample;
        // After this write, sample time T sits at ring index T % ringSize, which is the mapping
        // readLav relies on.
        writeIndex = (writeIndex + 1) % ringSize;
        ++totalSamples;

        // After reset the countdown starts at windowSamples. With a 12000-sample window the first
        // update runs on the 12000th sample, then every hopSamples.
        if (hopCountdown-- <= 1)
        {
            updateEstimate();
            hopCountdown = hopSamples;
        }

        // The update runs before the read, so a delay it starts already shapes this sample. With
        // no delay and no trim, t = totalSamples - latency - 1, which is below totalSamples - 1
        // because latency is at least 1.
        const float aligned = readAlignedLav (static_cast<double> (totalSamples - latency - 1));
        const float gain = nextPolarityGain();
        out[i] = aligned * gain;
    }
}

float StreamingAligner::readAlignedLav (double position)
{
    const double p = position + manualOffsetSamples;
    if (delayFadePosition >= fadeSamples)
        return readLav (currentDelay + p);

    // Sample k of the fade uses weight(k); the last one, k = fadeSamples, has weight exactly 1 and
    // settles currentDelay on the new delay.
    const int k = delayFadePosition + 1;
    const double w = crossfadeWeight (k, fadeSamples);
    const double from = readLav (fadeFromDelay + p);
    const double to = readLav (fadeToDelay + p);
    delayFadePosition = k;
    if (k >= fadeSamples)
        currentDelay = fadeToDelay;
    return static_cast<float> ((1.0 - w) * from + w * to);
}

float StreamingAligner::readLav (double t) const
{
    // Readable: not before the first sample, not at or after the newest (its interpolation needs
    // a sample not yet received) and not older than the ring holds. NaN fails every test.
    const auto ringSize = static_cast<std::int64_t> (lavRing.size());
    // The window starts at totalSamples - ringSize and ends before the newest sample.
    const bool readable = t >= 0.0 && t < static_cast<double> (totalSamples - 1)
                       && t >= static_cast<double> (totalSamples - ringSize);
    if (! readable)
        return 0.0f;

    const auto f = static_cast<std::int64_t> (std::floor (t));
    const float a = lavRing[static_cast<std::size_t> (f % ringSize)];
    const float b = lavRing[static_cast<std::size_t> ((f + 1) % ringSize)];
    // At t = 100.25 this returns a + 0.25 x (b - a), with a the sample at 100 and b the sample at
    // 101.
    return static_cast<float> (t - static_cast<double> (f)) * (b - a) + a;
}

float StreamingAligner::nextPolarityGain()
{
    if (gainFadePosition >= fadeSamples)
        return static_cast<float> (polarityGain);

    const int k = gainFadePosition + 1;
    const double w = crossfadeWeight (k, fadeSamples);
    gainFadePosition = k;
    if (k >= fadeSamples)
        polarityGain = fadeToGain;
    return static_cast<float> ((1.0 - w) * fadeFromGain + w * fadeToGain);
}

// Gives the delay of the sample last produced: weight(delayFadePosition) is the weight that sample
// used. A new fade can then start from it without a jump.
double StreamingAligner::lastReadDelay() const
{
    if (delayFadePosition >= fadeSamples)
        return currentDelay;
    const double w = crossfadeWeight (delayFadePosition, fadeSamples);
    return (1.0 - w) * fadeFromDelay + w * fadeToDelay;
}

// Like lastReadDelay, but for the gain. applyEffectivePolarity starts from this value, so a
// crossfade cut off partway never jumps.
double StreamingAligner::lastAppliedGain() const
{
    if (gainFadePosition >= fadeSamples)
        return polarityGain;
    const double w = crossfadeWeight (gainFadePosition, fadeSamples);
    return (1.0 - w) * fadeFromGain + w * fadeToGain;
}

} // namespace Veskar
