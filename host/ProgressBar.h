#pragma once

// A render progress bar on standard error, drawn only when standard error is a terminal.

#include <juce_core/juce_core.h>

/** Redraws one line on standard error as the render advances, and clears it when done.
    Does nothing when standard error is not a terminal (a pipe, a file, a test).

    Threading: one thread. */
class ProgressBar
{
public:
    ProgressBar();
    ~ProgressBar();

    /** `done` runs from 0 to 1; the line is redrawn only when the shown percentage changes. */
    void update (double done);

private:
    bool enabled;
    int shownPercent = -1;
};
