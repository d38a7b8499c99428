#pragma once

// One render, from the command line's options to the written file and its summary.

#include "RenderOptions.h"
#include "RenderReport.h"

#include <functional>

/** Checks the inputs, loads the chosen build, restores --state-in and applies the settings,
    renders the target against the reference with the latency compensated, writes the output
    (through a temporary file, renamed only on success), --state-out and, with --snapshot, a
    picture of the window after the render, and returns what the window would show.
    With a binary build the processor linked into this program runs beside it on the same
    blocks and with the same parameters: the binary has no way to hand its measurement to a
    host (only its window shows it), so the linked twin supplies the readout, and the render
    stops if the two outputs differ by a single bit. The twin also holds the settings: the
    state file is the plug-in's own state block, the same whichever build renders, and the
    binary receives the settings as a host sets parameters.
    Throws RenderError. Needs the JUCE message manager (ScopedJuceInitialiser_GUI) on the
    calling thread. Allocates. */
RenderSummary runRender (const RenderOptions& options, const std::function<void (double done)>& progress);
