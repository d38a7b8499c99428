#pragma once

// Runs a streaming aligner over a whole recording in blocks and keeps everything it puts out.
// Built twice (see tests/CMakeLists.txt): FastSearchAligner runs the engine as it is,
// PlainSearchAligner the same aligner code with the plain delay search of the tests.

#include <cstddef>
#include <cstdint>
#include <vector>

struct AlignerRun
{
    std::vector<float> output;
    // The latest estimate after every block, field by field, and whether the block re-armed.
    std::vector<int> delaySamples, polarity;
    std::vector<double> correlation, refinedDelaySamples;
    std::vector<bool> rearmed;
    // How long each block's process call took, in seconds.
    std::vector<double> blockSeconds;
};

namespace FastSearchAligner
{
AlignerRun run (bool music, int sampleRate, const std::vector<float>& boom, const std::vector<float>& lav,
                const std::vector<std::size_t>& blockSizes);
}

namespace PlainSearchAligner
{
AlignerRun run (bool music, int sampleRate, const std::vector<float>& boom, const std::vector<float>& lav,
                const std::vector<std::size_t>& blockSizes);
}
