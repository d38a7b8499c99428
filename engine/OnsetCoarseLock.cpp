// Onset evidence and the coarse lock: correlate how sharply the level rises in both inputs,
// every 4th sample, to find a coarse delay that narrows the fine search.

#include "StreamingAligner.h"

#include <algorithm>
#include <cmath>

namespace Veskar
{
namespace
{
constexpr int envelopeStep = 4; // samples per envelope entry, and the coarse delay grid

// Rise of the mean magnitude from one `stretch` of samples to the next, kept when positive, at
// every 4th sample; the first two stretches and the entries past the window stay 0.
void computeOnsetEnvelope (const std::vector<float>& x, int stretch, std::vector<float>& envelope)
{
    const auto entries = envelope.size();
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

        const bool emitted = i % envelopeStep == 0 && k < entries;
        if (i >= 2 * stretch)
        {
            previous -= magnitude (i - 2 * stretch);
            if (emitted)
            {
                const double rise = (recent - previous) / stretch;
                envelope[k++] = rise > 0.0 ? static_cast<float> (rise) : 0.0f; // NaN gives 0
            }
        }
        else if (emitted)
            envelope[k++] = 0.0f;
    }
    std::fill (envelope.begin() + static_cast<std::ptrdiff_t> (k), envelope.end(), 0.0f);
}

// An envelope with a clear onset: its peak stands above three times its RMS.
bool hasClearOnset (const std::vector<float>& envelope)
{
    double peak = 0.0, squares = 0.0;
    for (const float e : envelope)
    {
        peak = std::max (peak, static_cast<double> (e));
        squares += static_cast<double> (e) * e;
    }
    const double rms = std::sqrt (squares / static_cast<double> (std::max<std::size_t> (envelope.size(), 1)));
    return rms > 0.0 && peak > 3.0 * rms;
}

// Keeps only the entries of at least half the peak.
void floorBelowHalfPeak (std::vector<float>& envelope)
{
    float peak = 0.0f;
    for (const float e : envelope)
        peak = std::max (peak, e);
    const float half = 0.5f * peak;
    for (auto& e : envelope)
        if (e < half)
            e = 0.0f;
}

double sumOfSquares (const std::vector<float>& envelope)
{
    double sum = 0.0;
    for (const float e : envelope)
        sum += static_cast<double> (e) * e;
    return sum;
}
} // namespace

void StreamingAligner::accumulateOnsetEvidence()
{
    const int stretch = std::max (sampleRate / 100, 1); // 10 ms
    computeOnsetEnvelope (boomRaw, stretch, boomOnsetEnvelope);
    computeOnsetEnvelope (lavRaw, stretch, lavOnsetEnvelope);

    if (! hasClearOnset (boomOnsetEnvelope) || ! hasClearOnset (lavOnsetEnvelope))
        return;

    floorBelowHalfPeak (boomOnsetEnvelope);
    floorBelowHalfPeak (lavOnsetEnvelope);
    const double norm = std::sqrt (sumOfSquares (boomOnsetEnvelope) * sumOfSquares (lavOnsetEnvelope));
    if (! (norm > 0.0))
        return;

    // Entry coarseLags + k collects a lav onset k entries (4k samples) after the boom onset. The
    // gates passed, so no entry is infinite: the sums skip the zero entries without changing a bit.
    const auto& sums = envelopeLagSums.compute (boomOnsetEnvelope, lavOnsetEnvelope);
    for (std::size_t k = 0; k < onsetCorrelation.size(); ++k)
        onsetCorrelation[k] += sums[k] / norm;
    onsetFrames += 1;
}

void StreamingAligner::tryLockCoarseDelay (bool acquired)
{
    if (! acquired)
        return;
    if (onsetFrames < 3)
    {
        onsetSearchFailed = true;
        return;
    }

    double sum = 0.0, bestMagnitude = 0.0;
    std::size_t best = 0;
    for (std::size_t i = 0; i < onsetCorrelation.size(); ++i)
    {
        const double magnitude = std::abs (onsetCorrelation[i]);
        sum += magnitude;
        if (magnitude > bestMagnitude)
        {
            bestMagnitude = magnitude;
            best = i;
        }
    }
    const double mean = sum / static_cast<double> (onsetCorrelation.size());

    if (mean > 0.0 && bestMagnitude > 1.5 * mean)
    {
        coarseDelay = (static_cast<int> (best) - maxDelaySamples / envelopeStep) * envelopeStep;
        coarseLocked = true;
    }
    else
        onsetSearchFailed = true;
}

} // namespace Veskar
