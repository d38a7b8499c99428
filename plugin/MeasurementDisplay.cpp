/*
 * Turns values published by the processor into display decisions: the delay in milliseconds,
 * whether results are shown, which status message or hint applies, and which polarity is in
 * effect. Nothing is stored, so the editor passes fresh values on each refresh. chooseStatus tests
 * its rows in a fixed order: key input validity, then input status, then the no-match threshold,
 * then the score.
 */
#include "MeasurementDisplay.h"

#include "PluginProcessor.h"

#include <cmath>

namespace MeasurementDisplay
{

using EditorTexts::AppliedPolarity;
using EditorTexts::StatusMessage;

double measuredDelayMs (double refinedDelaySamples, double sampleRate)
{
    // For example, 48 samples at 48000 Hz give 1 ms. A rate of zero, a negative rate or NaN gives
    // 0 instead of a division by zero.
    return sampleRate > 0.0 ? (refinedDelaySamples * 1000.0) / sampleRate : 0.0;
}

std::int64_t noMatchThreshold (double sampleRate)
{
    // fmax, not max: a rate that is not a number gives 1 instead of an undefined conversion.
    return static_cast<std::int64_t> (std::fmax (2.0 * sampleRate, 1.0));
}

bool resultsShown (double score, bool keyInputValid, bool scopesHoldData)
{
    return score > 0.0 && (keyInputValid || scopesHoldData);
}

std::optional<StatusMessage> chooseStatus (const StatusInputs& in)
{
    if (! in.keyInputValid)
    {
        // Without a valid key input, results from a captured window keep the applied line in place
        // of "inputs missing".
        if (in.score > 0.0 && in.scopesHoldData)
            return std::nullopt;

        return StatusMessage::inputsMissing;
    }

    // An int that is not a known InputStatus falls through to the default and reads as waiting for
    // audio.
    switch (static_cast<InputStatus> (in.inputStatus))
    {
        case InputStatus::receiving:             break;
        case InputStatus::keyInputSilent:        return StatusMessage::keyInputSilent;
        case InputStatus::keyInputMatchesTarget: return StatusMessage::keyInputMatchesTarget;
        case InputStatus::waitingForAudio:
        default:                                 return StatusMessage::waitingForAudio;
    }

    // The negated test also treats a NaN latestScore as no match. At 48000 Hz the threshold is
    // 96000 analysed samples.
    if (in.analysedSamples >= noMatchThreshold (in.sampleRate) && ! (in.latestScore > 0.0))
        return StatusMessage::noReliableMatch;

    if (! (in.score > 0.0))
        return StatusMessage::analysing;

    return std::nullopt;
}

AppliedPolarity appliedPolarity (PolarityMode choice, int estimatePolarity)
{
    switch (choice)
    {
        case PolarityMode::normal:   return AppliedPolarity::forcedNormal;
        case PolarityMode::inverted: return AppliedPolarity::forcedInverted;
        case PolarityMode::automatic: break;
    }

    // Only a negative estimate counts as inverted, so an estimate of 0 reads as normal.
    return estimatePolarity < 0 ? AppliedPolarity::automaticInverted : AppliedPolarity::automaticNormal;
}

bool appliedPolarityIsInverted (PolarityMode choice, int estimatePolarity)
{
    const auto applied = appliedPolarity (choice, estimatePolarity);
    return applied == AppliedPolarity::forcedInverted || applied == AppliedPolarity::automaticInverted;
}

EditorTexts::WorkflowHint chooseHint (bool keyInputValid, bool unprocessedHoldsData, bool processedHoldsData)
{
    if (keyInputValid)
        return EditorTexts::WorkflowHint::rendering;

    if (unprocessedHoldsData || processedHoldsData)
        return EditorTexts::WorkflowHint::review;

    return EditorTexts::WorkflowHint::start;
}

} // namespace MeasurementDisplay
