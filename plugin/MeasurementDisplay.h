#pragma once

// The decisions behind what the window shows of a measurement: the delay in milliseconds,
// whether results are shown, which status line and which hint apply, and the polarity in effect.
// Pure functions, so every row of the decision tables can be checked on its own.

#include "EditorTexts.h"
#include "ProcessorParameters.h"

#include <cstdint>
#include <optional>

namespace MeasurementDisplay
{

/** refinedDelaySamples x 1000 / sampleRate (the product first); 0 while no rate is prepared. */
double measuredDelayMs (double refinedDelaySamples, double sampleRate);

/** Two seconds of analysed samples at the rate, at least 1: the point from which a receiving
    input without any match is reported as such. */
std::int64_t noMatchThreshold (double sampleRate);

/** Whether the meters and readouts show the measurement: a positive score, and either a valid
    key input or a captured window in the scopes (after an offline render). */
bool resultsShown (double score, bool keyInputValid, bool scopesHoldData);

struct StatusInputs
{
    bool keyInputValid = false;
    int inputStatus = 0;           // an InputStatus
    double score = 0.0;            // the tick's published score
    bool scopesHoldData = false;   // either scope holds a window
    std::int64_t analysedSamples = 0;
    double sampleRate = 0.0;
    double latestScore = 0.0;      // the score read again for the no-match row
};

/** The status message, or none when the status line is the applied line. */
std::optional<EditorTexts::StatusMessage> chooseStatus (const StatusInputs&);

/** The polarity applied: forced by the polarity choice, else the estimate's. */
EditorTexts::AppliedPolarity appliedPolarity (PolarityMode, int estimatePolarity);

/** True when the applied polarity is inverted. */
bool appliedPolarityIsInverted (PolarityMode, int estimatePolarity);

/** The hint's state: rendering while the key input is valid, review once a window is in either
    scope, start otherwise. */
EditorTexts::WorkflowHint chooseHint (bool keyInputValid, bool unprocessedHoldsData, bool processedHoldsData);

} // namespace MeasurementDisplay
