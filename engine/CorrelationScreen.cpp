#include "CorrelationScreen.h"

#include "LagSums.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Veskar
{
namespace
{
constexpr double u = std::numeric_limits<double>::epsilon() / 2.0;

int orderFor (std::int64_t size)
{
    int order = 0;
    while ((std::int64_t { 1 } << order) < size)
        ++order;
    return order;
}

double square (float x)
{
    const double d = x;
    return d * d;
}

// A sum of squares in any order, with four chains for speed: like any summation of n
// non-negative terms it is within gamma_(n-1) of the true sum.
double sumOfSquares (const float* x, std::int64_t count)
{
    double partial[4] = {};
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k)
            partial[k] += square (x[i + k]);
    for (; i < count; ++i)
        partial[0] += square (x[i]);
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}
} // namespace

CorrelationScreen::CorrelationScreen (int maxLags)
    : capacity (maxLags),
      fft (orderFor (4 * std::int64_t { maxLags })),
      re (std::size_t { 1 } << fft.maxOrder()),
      im (re.size()),
      accumulatedRe (re.size()),
      accumulatedIm (re.size()),
      crossEstimate (static_cast<std::size_t> (maxLags)),
      leading (crossEstimate.size()),
      trailing (crossEstimate.size()),
      lower (crossEstimate.size()),
      upper (crossEstimate.size()),
      scored (crossEstimate.size())
{
}

bool CorrelationScreen::screen (const float* boom, const float* lav, std::int64_t n, std::int64_t first, int count,
                                bool absoluteCorrelation)
{
    // Finite samples keep every sum below about 1e81, so this is the whole finiteness check.
    if (! std::isfinite (sumOfSquares (boom, n)) || ! std::isfinite (sumOfSquares (lav, n)))
        return false;

    // Energies. A lag L >= 0 pairs boom[0 .. n - L) with lav[L .. n); L < 0 pairs lav[0 .. n + L)
    // with boom[-L .. n) (m = |L| < n; longer lags pair nothing). The leading energy (first range)
    // is a prefix sum in ascending order, the plain computation's own chain, read at k = n - m.
    // The trailing energy is only estimated, by suffix sums.
    const std::int64_t last = first + count - 1;
    const auto slot = [first] (std::int64_t lag) { return static_cast<std::size_t> (lag - first); };
    for (auto lag = first; lag <= last; ++lag)
        leading[slot (lag)] = trailing[slot (lag)] = 0.0;
    const std::int64_t positiveFirst = std::max<std::int64_t> (first, 0), positiveLast = std::min (last, n - 1);
    const std::int64_t negativeFirst = std::max<std::int64_t> (-last, 1), negativeLast = std::min (-first, n - 1);

    LagSums::LeadingEnergy boomLeading (boom), lavLeading (lav);
    for (auto m = positiveLast; m >= positiveFirst; --m)
        leading[slot (m)] = boomLeading.upTo (n - m);
    for (auto m = negativeLast; m >= negativeFirst; --m)
        leading[slot (-m)] = lavLeading.upTo (n - m);

    const auto suffixes = [&] (const float* x, std::int64_t mFirst, std::int64_t mLast, int sign)
    {
        if (mFirst > mLast)
            return;
        double suffix = sumOfSquares (x + mLast + 1, n - mLast - 1);
        for (auto m = mLast; m >= mFirst; --m)
        {
            suffix += square (x[m]);
            trailing[slot (sign * m)] = suffix;
        }
    };
    suffixes (lav, positiveFirst, positiveLast, +1);
    suffixes (boom, negativeFirst, negativeLast, -1);

    const double crossError = crossCorrelate (boom, lav, n, first, count);

    // Interval of each score. Let m = n - |L| be the number of products.
    // 1. The true sums: |X~ - X| <= crossError (see crossCorrelate); each estimated energy is a sum
    //    of m non-negative terms in some order, within gamma_m <= g of the true energy E, so
    //    E lies in [E~ / (1 + g), E~ / (1 - g)], and so does sqrt(Eb El) relative to sqrt(Eb~ El~).
    //    The true correlation c = X / sqrt(Eb El) lies in [-1, 1] (Cauchy-Schwarz).
    // 2. The plain computation: its cross sum is within gamma_(m-1) sum |b l| <= gamma_(m-1)
    //    sqrt(Eb El) of X, its energies within gamma_(m-1) of theirs, and the product, square root
    //    and quotient add three roundings, so its score is within 3 (m + 4) u of c.
    // 3. Rounding in the interval arithmetic below is covered by 4u relative on each end value
    //    and the absolute 8u added to rho.
    for (int j = 0; j < count; ++j)
    {
        const auto js = static_cast<std::size_t> (j);
        const std::int64_t lag = first + j;
        const std::int64_t m = n - (lag < 0 ? -lag : lag);
        scored[js] = m > 0 && leading[js] > 0.0 && trailing[js] > 0.0;
        if (! scored[js])
            continue;

        const double g = 1.01 * static_cast<double> (m + 1) * u;
        const double rootEnergy = std::sqrt (leading[js] * trailing[js]);
        const double rootLow = rootEnergy / (1.0 + g) * (1.0 - 4.0 * u);
        const double rootHigh = rootEnergy / (1.0 - g) * (1.0 + 4.0 * u);
        const double x = crossEstimate[js];
        const double margin = crossError * (1.0 + 4.0 * u) + 4.0 * u * std::abs (x);
        const double xHigh = x + margin;
        const double xLow = x - margin;
        const double cHigh = std::min (1.0, xHigh / (xHigh >= 0.0 ? rootLow : rootHigh));
        const double cLow = std::max (-1.0, xLow / (xLow >= 0.0 ? rootHigh : rootLow));
        const double rho = 3.0 * static_cast<double> (m + 4) * u + 8.0 * u;

        double low = cLow - rho, high = cHigh + rho;
        if (absoluteCorrelation)
        {
            const double magnitudeHigh = std::max (std::abs (low), std::abs (high));
            low = (low > 0.0) ? low : (high < 0.0 ? -high : 0.0);
            high = magnitudeHigh;
        }
        lower[js] = low;
        upper[js] = high;
    }
    return true;
}

// Estimates X(L) = sum of boom[i] lav[i + L] for the span and returns a bound on the error of
// every estimate.
//
// The boom is cut into blocks of B = M - S + 1 samples (S lags, M points); block j pairs
// bb = boom[p .. p + B) with ls = lav[p + first .. p + first + B + S - 1), zeros outside the
// arrays, so that the circular correlation of the two M-point sequences holds the block's share
// of X(first + s) at s = 0 .. S - 1 with no wrap-around. One FFT of z = bb + i ls gives both
// spectra, BB_k = (Z_k + conj Z_-k) / 2 and LS_k = (Z_k - conj Z_-k) / 2i; the products
// conj(BB) LS are summed over the blocks and one inverse FFT returns M X.
//
// Error bound (||.|| the 2-norm, F the DFT, eps the FFT's relative bound, gamma2 = 2u / (1 - 2u)):
// - ||Z^ - Z|| <= eps ||F z|| = eps sqrt(M) ||z||; separating adds one rounding per part, so
//   ||BB^ - BB|| <= E_B = (eps sqrt(M) ||z|| + u sqrt(M) ||bb||) / (1 - u), and E_L likewise.
// - conj(BB^) LS^ - conj(BB) LS = conj(BB^)(LS^ - LS) + conj(BB^ - BB) LS, and the complex product
//   rounds by at most sqrt(2) gamma2 |BB^| |LS^| (Higham, Lemma 3.5). With beta = max |BB^_k|,
//   lambda = max |LS^_k| (from |re| + |im|) and ||LS^|| <= N_L = sqrt(M) ||ls|| + E_L:
//   ||P^ - P|| <= beta E_L + E_B (lambda + E_L) + sqrt(2) gamma2 beta N_L, and
//   ||P^|| <= (1 + sqrt(2) gamma2) beta N_L.
// - Summing J blocks adds at most J u (1 + J u) sum ||P^||; the inverse FFT, done as a forward
//   one on the conjugate, errs by eps sqrt(M) ||A^||, and ||F A|| = sqrt(M) ||A||. So the error
//   of M X is at most sqrt(M) (sum ||P^ - P|| + (1.01 J u + eps (1 + 1.01 J u)) sum ||P^||) in
//   2-norm, hence in every entry; dividing by M (a power of two) is exact.
// The norms are computed sums inflated by 2^-20, far above their rounding; the final factor and
// the absolute 1e-300 cover the rounding of this bound and any underflow.
double CorrelationScreen::crossCorrelate (const float* boom, const float* lav, std::int64_t n, std::int64_t first, int count)
{
    const std::int64_t span = count;
    // The transform size with the least work: (blocks + 1) transforms of M log2 M, and blocks
    // passes of M to fill and multiply.
    int order = orderFor (span);
    double leastWork = std::numeric_limits<double>::infinity();
    for (int candidate = std::max (orderFor (span), 1); candidate <= fft.maxOrder(); ++candidate)
    {
        const std::int64_t candidateBlock = (std::int64_t { 1 } << candidate) - span + 1;
        const auto blockCount = static_cast<double> ((n + candidateBlock - 1) / candidateBlock);
        const double work = static_cast<double> (std::int64_t { 1 } << candidate) * ((blockCount + 1) * candidate + 4 * blockCount);
        if (work < leastWork)
        {
            leastWork = work;
            order = candidate;
        }
        if (candidateBlock >= n)
            break;
    }
    const int size = 1 << order;
    const std::int64_t block = size - span + 1;
    const double rootSize = std::sqrt (static_cast<double> (size)) * (1.0 + 4.0 * u);
    const double eps = ComplexFft::relativeErrorBound (order);
    const double productError = std::numbers::sqrt2 * 2.0 * u / (1.0 - 2.0 * u);
    const double inflate = 1.0 + std::ldexp (1.0, -20);

    std::fill_n (accumulatedRe.begin(), size, 0.0);
    std::fill_n (accumulatedIm.begin(), size, 0.0);
    double sumProductError = 0.0, sumProductNorm = 0.0;
    int blocks = 0;

    for (std::int64_t p = 0; p < n; p += block)
    {
        const auto boomLength = std::min (block, n - p);
        const auto lavStart = p + first;
        const auto lavFirst = std::max<std::int64_t> (lavStart, 0) - lavStart;
        const auto lavEnd = std::min<std::int64_t> (lavStart + boomLength + span - 1, n) - lavStart;
        const double boomNorm = sumOfSquares (boom + p, boomLength);
        const double lavNorm = sumOfSquares (lav + lavStart + lavFirst, lavEnd - lavFirst);
        if (boomNorm == 0.0 || lavNorm == 0.0)
            continue; // this block adds exactly nothing

        // The block's samples, zeros around them (written once each).
        std::fill (std::copy (boom + p, boom + p + boomLength, re.begin()), re.begin() + size, 0.0);
        std::fill_n (im.begin(), lavFirst, 0.0);
        std::fill (std::copy (lav + lavStart + lavFirst, lav + lavStart + lavEnd, im.begin() + lavFirst), im.begin() + size, 0.0);

        ++blocks;
        fft.forwardToBitReversed (re.data(), im.data(), order);

        // The spectrum is in bit-reversed order: slot q holds frequency k = reverse(q). The
        // conjugate partner M - k of a slot q in [2^j, 2^(j+1)) sits at 3 2^j - 1 - q (slot 0 is
        // its own). The products at k and M - k come out exact conjugates, as they should.
        double beta = 0.0, lambda = 0.0;
        for (int octave = 0; octave <= order; ++octave)
        {
            const int begin = octave == 0 ? 0 : 1 << (octave - 1);
            const int end = octave == 0 ? 1 : 1 << octave;
            for (int q = begin; q < end; ++q)
            {
                const auto a = static_cast<std::size_t> (q);
                const auto b = static_cast<std::size_t> (octave == 0 ? 0 : begin + end - 1 - q);
                const double boomRe = (re[a] + re[b]) * 0.5;
                const double boomIm = (im[a] - im[b]) * 0.5;
                const double lavRe = (im[a] + im[b]) * 0.5;
                const double lavIm = (re[b] - re[a]) * 0.5;
                accumulatedRe[a] += boomRe * lavRe + boomIm * lavIm;
                accumulatedIm[a] += boomRe * lavIm - boomIm * lavRe;
                beta = std::max (beta, std::abs (boomRe) + std::abs (boomIm));
                lambda = std::max (lambda, std::abs (lavRe) + std::abs (lavIm));
            }
        }
        beta *= 1.0 + 4.0 * u;
        lambda *= 1.0 + 4.0 * u;

        const double bbNorm = std::sqrt (boomNorm) * inflate;
        const double lsNorm = std::sqrt (lavNorm) * inflate;
        const double zNorm = std::sqrt (boomNorm + lavNorm) * inflate;
        const double transformError = eps * rootSize * zNorm;
        const double boomError = (transformError + u * rootSize * bbNorm) / (1.0 - u);
        const double lavError = (transformError + u * rootSize * lsNorm) / (1.0 - u);
        const double lavSpectrumNorm = rootSize * lsNorm + lavError;
        sumProductError += beta * lavError + boomError * (lambda + lavError) + productError * beta * lavSpectrumNorm;
        sumProductNorm += (1.0 + productError) * beta * lavSpectrumNorm;
    }

    if (blocks == 0)
    {
        std::fill (crossEstimate.begin(), crossEstimate.begin() + count, 0.0);
        return 0.0;
    }

    // The sum of the products is already in the bit-reversed order the inverse takes; the
    // inverse is the forward transform of the conjugate (whose real part is unchanged).
    std::copy_n (accumulatedRe.begin(), size, re.begin());
    for (int k = 0; k < size; ++k)
        im[static_cast<std::size_t> (k)] = -accumulatedIm[static_cast<std::size_t> (k)];
    fft.forwardFromBitReversed (re.data(), im.data(), order);
    const double scale = 1.0 / size;
    for (int s = 0; s < count; ++s)
        crossEstimate[static_cast<std::size_t> (s)] = re[static_cast<std::size_t> (s)] * scale;

    const double summing = 1.01 * blocks * u;
    const double error = (sumProductError + (summing + eps * (1.0 + summing)) * sumProductNorm) * rootSize / size;
    return error * 1.01 + 1e-300;
}

} // namespace Veskar
