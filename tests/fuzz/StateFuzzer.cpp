// Fuzz target: every input is handed to the processor as a saved state and must keep the
// properties of StateRoundTrip.

#include "FuzzTarget.h"
#include "StateRoundTrip.h"

const char* const FuzzTarget::inputKind = "saved state";

std::string FuzzTarget::faultIn (const std::uint8_t* data, std::size_t size)
{
    return StateRoundTrip::faultIn (data, size);
}
