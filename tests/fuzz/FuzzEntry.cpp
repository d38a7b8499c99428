// libFuzzer's entry points for every fuzz target: see FuzzTarget.h.

#include "FuzzTarget.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The framework, started on this thread for the whole run: the processor's parameter tree and
    // the standalone player need its message manager. The plug-in clients start their own message
    // thread, which takes over as it does in a host.
    static const auto* const initialiser = new juce::ScopedJuceInitialiser_GUI();
    (void) initialiser;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto fault = FuzzTarget::faultIn (data, size);
    if (! fault.empty())
    {
        std::fprintf (stderr, "%s fault: %s\n", FuzzTarget::inputKind, fault.c_str());
        std::abort();
    }
    return 0;
}
