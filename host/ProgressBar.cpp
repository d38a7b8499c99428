/*
 * Draws a 40-column bar on standard error, only when standard error is a terminal, and redraws it
 * only when the whole percentage changes.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

ProgressBar::ProgressBar()
    : enabled (isatty (STDERR_FILENO) != 0)
{
}

ProgressBar::~ProgressBar()
{
    if (enabled && shownPercent >= 0)
        std::fputs ("\r\033[K", stderr);
}

void ProgressBar::update (double done)
{
    // Truncates, so 0.999 shows 99 and 100% appears only once done reaches 1; at 0.5, 20 of the 40
    // columns are filled.
    const auto percent = std::clamp (static_cast<int> (done * 100.0), 0, 100);
    if (! enabled || percent == shownPercent)
        return;

    shownPercent = percent;
    constexpr int width = 40;
    const auto filled = percent * width / 100;
    std::fprintf (stderr, "\rrendering [%s%s] %3d%%", std::string (static_cast<std::size_t> (filled), '#').c_str(),
                  std::string (static_cast<std::size_t> (width - filled), '.').c_str(), percent);
    std::fflush (stderr);
}
