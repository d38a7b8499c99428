#pragma once

// What the plug-in's window would show once a render has run: the measurement, the polarity
// and the status line, worded as the window words them in the chosen language.

#include <PluginProcessor.h>

#include <cstdint>

/** Everything the window reads from the processor for its readouts and its status line.

    Threading: a plain value. */
struct WindowState
{
    Veskar::DelayEstimate estimate;
    bool keyInputValid = false;
    InputStatus inputStatus = InputStatus::waitingForAudio;
    std::int64_t analyzedSamples = 0;
    double preparedSampleRate = 0.0;
    bool scopeHoldsData = false; // a published window of at least two samples
    AlignmentMode mode = AlignmentMode::dialogue;
    InterfaceLanguage language = InterfaceLanguage::spanish;
    double trimMs = 0.0;
    int polarityOverride = 0;    // +1 forced normal, -1 forced inverted, 0 automatic
};

/** Reads the processor's published measurement, input check and parameters, as the window's
    timer does. Message thread; allocates the scope copy. */
WindowState readWindowState (const VeskarAudioProcessor& processor);

/** The measured delay in ms as the window shows it: refined delay x 1000 / sample rate, 0
    before any preparation. */
double measuredDelayMs (const WindowState& state);

/** Whether the window shows the measurement (a positive score, and a valid key input or a
    captured scope window). */
bool resultsShown (const WindowState& state);

/** The polarity in effect: the forced one, or the measured one under automatic. */
int appliedPolarity (const WindowState& state);

/** A number as the window shows it with a unit: two decimals, "+" when not negative. */
juce::String signedTwoDecimals (double value);

/** The window's status line, in its language. Allocates. */
juce::String statusLine (const WindowState& state);
