#pragma once

// What the plug-in's window would show once a render has run: the measurement, the polarity
// and the status line, decided and worded as the window decides and words them.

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
    PolarityMode polarityMode = PolarityMode::automatic;
};

/** Reads the processor's published measurement, input check and parameters, as the window's
    timer does. Message thread; allocates the scope copy. */
WindowState readWindowState (const VeskarAudioProcessor& processor);

/** The measured delay in ms as the window shows it. */
double measuredDelayMs (const WindowState& state);

/** Whether the window shows the measurement in its meters and readouts. */
bool resultsShown (const WindowState& state);

/** The polarity in effect: -1 when the forced or, under automatic, the measured one is
    inverted, else +1. */
int appliedPolarity (const WindowState& state);

/** The window's status line, in its language. Allocates. */
juce::String statusLine (const WindowState& state);
