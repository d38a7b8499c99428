#pragma once

// The render program's printout: what was written and what the window would show, as text
// for a person or as one JSON object for a script.

#include "RenderOptions.h"
#include "WindowReadout.h"

/** The outcome of one render.

    Threading: a plain value. */
struct RenderSummary
{
    PluginBuild build = PluginBuild::vst3;
    juce::File output;
    double sampleRate = 0.0;
    juce::int64 lengthSamples = 0;
    int bitsPerSample = 0;
    int latencySamples = 0;
    double phasePercent = 100.0; // the one setting the window does not show
    WindowState window;
};

/** Several lines for a terminal; the status line in the window's language. Allocates. */
juce::String formatReportText (const RenderSummary& summary);

/** The same as one JSON object on one line. Allocates. */
juce::String formatReportJson (const RenderSummary& summary);
