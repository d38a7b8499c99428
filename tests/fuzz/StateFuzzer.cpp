// libFuzzer entry: every input is handed to the processor as a saved state and must keep the
// properties of StateRoundTrip; a violation aborts with its description.

#include "StateRoundTrip.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The parameter tree needs the message manager, as in a host; it lives for the whole run.
    static const auto* const initialiser = new juce::ScopedJuceInitialiser_GUI();
    (void) initialiser;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto fault = StateRoundTrip::faultIn (data, size);
    if (! fault.empty())
    {
        std::fprintf (stderr, "saved state fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
