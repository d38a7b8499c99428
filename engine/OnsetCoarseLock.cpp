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

// Sums of the magnitudes over the last `stretch` samples of an input (recent) and the `stretch`
// samples before them (previous), moved along it one sample at a time.
struct MagnitudeSums
{
    double recent = 0.0, previous = 0.0;

    // Sample i enters recent; with `moves` the sample a stretch back passes from recent to
    // previous, with `leaves` the sample two stretches back leaves previous.
    void step (const std::vector<float>& x, int i, int stretch, bool moves, bool leaves)
    {
        const auto magnitude = [&x] (int j) { return static_cast<double> (std::abs (x[static_cast<std::size_t> (j)])); };
        recent += magnitude (i);
        if (moves)
        {
            recent -= magnitude (i - stretch);
            previous += magnitude (i - stretch);
        }
        if (leaves)
            previous -= magnitude (i - 2 * stretch);
    }

    // The rise of the mean magnitude, kept when positive (a value that is not a number gives 0).
    float rise (int stretch) const
    {
        const double r = (recent - previous) / stretch;
        return r > 0.0 ? static_cast<float> (r) : 0.0f;
    }
};

// Rise of the mean magnitude from one `stretch` of samples to the next, kept when positive, at
// every 4th sample, for both inputs; the first two stretches and the entries past the window
// stay 0. Each running sum is a chain of dependent additions, so the two inputs are walked side
// by side, in three stretches of the walk that each do only their own additions.
void computeOnsetEnvelopes (const std::vector<float>& boom, const std::vector<float>& lav, int stretch,
                            std::vector<float>& boomEnvelope, std::vector<float>& lavEnvelope)
{
    const auto length = static_cast<int> (boom.size());
    MagnitudeSums boomSums, lavSums;
    for (int i = 0; i < std::min (stretch, length); ++i)
    {
        boomSums.step (boom, i, stretch, false, false);
        lavSums.step (lav, i, stretch, false, false);
    }
    for (int i = stretch; i < std::min (2 * stretch, length); ++i)
    {
        boomSums.step (boom, i, stretch, true, false);
        lavSums.step (lav, i, stretch, true, false);
    }

    std::fill (boomEnvelope.begin(), boomEnvelope.end(), 0.0f);
    std::fill (lavEnvelope.begin(), lavEnvelope.end(), 0.0f);
    for (int i = 2 * stretch; i < length; ++i)
    {
        boomSums.step (boom, i, stretch, true, true);
        lavSums.step (lav, i, stretch, true, true);
        if (i % envelopeStep == 0)
        {
            boomEnvelope[static_cast<std::size_t> (i / envelopeStep)] = boomSums.rise (stretch);
            lavEnvelope[static_cast<std::size_t> (i / envelopeStep)] = lavSums.rise (stretch);
        }
    }
}

// The largest entry of an envelope (at least 0) and the sum of its squared entries, in double
// precision.
struct EnvelopeLevel
{
    double peak = 0.0, squares = 0.0;

    void add (float e)
    {
        peak = std::max (peak, static_cast<double> (e));
        squares += static_cast<double> (e) * e;
    }

    // A clear onset: the peak stands above three times the RMS of the `entries` entries.
    bool hasClearOnset (std::size_t entries) const
    {
        const double rms = std::sqrt (squares / static_cast<double> (std::max<std::size_t> (entries, 1)));
        return rms > 0.0 && peak > 3.0 * rms;
    }
};

// Keeps only the entries of at least half the peak, and returns the sum of the squared entries
// that remain. An entry set to 0 would add +0 to a sum that is never -0, so only the kept entries
// are added.
double floorBelowHalfPeak (std::vector<float>& envelope, float peak)
{
    const float half = 0.5f * peak;
    double squares = 0.0;
    for (auto& e : envelope)
    {
        if (e < half)
            e = 0.0f;
        else
            squares += static_cast<double> (e) * e;
    }
    return squares;
}
} // namespace

void StreamingAligner::accumulateOnsetEvidence()
{
    const int stretch = std::max (sampleRate / 100, 1); // 10 ms
    computeOnsetEnvelopes (boomRaw, lavRaw, stretch, boomOnsetEnvelope, lavOnsetEnvelope);

    // Both envelopes' levels side by side: each is a chain of dependent operations.
    const auto entries = boomOnsetEnvelope.size();
    EnvelopeLevel boomLevel, lavLevel;
    for (std::size_t i = 0; i < entries; ++i)
    {
        boomLevel.add (boomOnsetEnvelope[i]);
        lavLevel.add (lavOnsetEnvelope[i]);
    }
    if (! boomLevel.hasClearOnset (entries) || ! lavLevel.hasClearOnset (entries))
        return;

    // The peak in single precision is the double one narrowed: it is one of the entries, or 0.
    const double boomSquares = floorBelowHalfPeak (boomOnsetEnvelope, static_cast<float> (boomLevel.peak));
    const double lavSquares = floorBelowHalfPeak (lavOnsetEnvelope, static_cast<float> (lavLevel.peak));
    const double norm = std::sqrt (boomSquares * lavSquares);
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
