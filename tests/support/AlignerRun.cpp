/*
 * Feeds a boom and a lav recording through one streaming aligner, block by block, cycling through
 * the given block sizes until the boom signal is used up. The processed samples go into one output
 * buffer of the boom's length. After every block it records the aligner's latest estimate, field
 * by field, together with the re-arm flag and the time the process call took, so each vector has
 * one entry per block.
 */
#include "support/AlignerRun.h"

#include "AlignerPresets.h"
#include "StreamingAligner.h"

#include <algorithm>
#include <chrono>

namespace ALIGNER_RUN_NAMESPACE
{

/** Block sizes are taken in turn, over and over, until the recording ends. */
AlignerRun run (bool music, int sampleRate, const std::vector<float>& boom, const std::vector<float>& lav,
                const std::vector<std::size_t>& blockSizes)
{
    Veskar::StreamingAligner aligner (sampleRate, music ? Veskar::musicAlignerSettings : Veskar::dialogueAlignerSettings);
    AlignerRun result;
    result.output.resize (boom.size());
    std::size_t position = 0;
    // The loop ends once position reaches the boom's length, and b counts blocks so that it can
    // pick the next size.
    for (std::size_t b = 0; position < boom.size(); ++b)
    {
        // The last block is clipped to what remains: sizes {512, 64} over 1000 samples give blocks
        // of 512, 64 and 424. The lav signal is read at the same positions, so it must hold at
        // least as many samples as the boom.
        const auto count = std::min (blockSizes[b % blockSizes.size()], boom.size() - position);
        const auto start = std::chrono::steady_clock::now();
        aligner.process (boom.data() + position, lav.data() + position, result.output.data() + position, count);
        // Only the process call is timed; reading the estimate afterwards is not included.
        result.blockSeconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        position += count;
        const auto e = aligner.latestEstimate();
        result.delaySamples.push_back (e.delaySamples);
        result.polarity.push_back (e.polarity);
        result.correlation.push_back (e.correlation);
        result.refinedDelaySamples.push_back (e.refinedDelaySamples);
        result.rearmed.push_back (aligner.consumeRearmFlag());
    }
    return result;
}

} // namespace ALIGNER_RUN_NAMESPACE
