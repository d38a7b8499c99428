// The onset envelopes' lag sums carried out by the plain loops of ReferenceOnsetEvidence.h.
// Compiled only into the plain-search aligner (see tests/CMakeLists.txt), where the engine's
// namespace is renamed so that these definitions stand beside the real ones.

#include "EnvelopeLagSums.h"
#include "support/ReferenceOnsetEvidence.h"

namespace Veskar
{

EnvelopeLagSums::EnvelopeLagSums (std::size_t, int maxLagToSum) : maxLag (maxLagToSum) {}

const std::vector<double>& EnvelopeLagSums::compute (const std::vector<float>& boom, const std::vector<float>& lav)
{
    sums = Reference::envelopeLagSums (boom, lav, maxLag);
    return sums;
}

} // namespace Veskar
