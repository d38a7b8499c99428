#pragma once

// What every block of bytes handed to the processor as a saved state must keep, whatever the
// bytes: restoring it crashes nothing, leaves every parameter finite and inside its range, a
// block that is not our state changes nothing, and a block that is our state saves back into
// one that restores to the same values and saves again byte for byte the same.
// Shared by the fuzz target and by the test that replays its corpus.

#include <cstddef>
#include <string>

namespace StateRoundTrip
{
/** Empty when the block keeps every property above, otherwise what went wrong. Builds two
    processors; needs the framework's message manager. Allocates. */
std::string faultIn (const void* data, std::size_t size);
} // namespace StateRoundTrip
