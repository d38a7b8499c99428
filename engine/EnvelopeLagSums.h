#pragma once

#include <cstddef>
#include <vector>

namespace Veskar
{

/** Cross-correlation of two onset envelopes at every lag k from -maxLag to maxLag: the sum over
    every entry index i with 0 <= i + k < entries of boom[i] x lav[i + k], both widened to double,
    added in ascending i, starting from +0.

    Only the pairs of non-zero entries are visited, all lags in one pass over the boom entries, so
    that each lag still receives its products in ascending i. A skipped product is a zero, and
    adding a zero leaves any sum that starts from +0 bit for bit as it was (such a sum is never -0),
    so every sum equals the plain loop's to the last bit, as long as no entry is infinite or not a
    number (the plain loop would add inf x 0). After the half-peak floor most entries are zero.

    Cost: one pass over each envelope, then one multiply-add per pair of non-zero entries at most
    maxLag apart (at most the plain loop's (2 x maxLag + 1) x entries, however dense).

    Allocation: the constructor sizes every buffer; `compute` allocates nothing. */
class EnvelopeLagSums
{
public:
    EnvelopeLagSums() = default;
    EnvelopeLagSums (std::size_t entries, int maxLag);

    /** The sums of lags -maxLag to maxLag, lag k at index maxLag + k. Both envelopes have the
        constructor's number of entries, all finite. The reference stays valid until the next call. */
    const std::vector<double>& compute (const std::vector<float>& boom, const std::vector<float>& lav);

private:
    int maxLag = 0;
    std::vector<int> boomEntries, lavEntries; // indices of the non-zero entries, ascending
    std::vector<double> sums;
};

} // namespace Veskar
