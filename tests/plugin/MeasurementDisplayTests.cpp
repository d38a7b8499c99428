/*
 * Tests the pure functions behind the editor's readouts, with no window: unit conversion, the
 * no-match threshold, when results are shown, the status decision table, forced polarity and the
 * workflow hint. Each function takes plain numbers and flags, so the cases feed them directly and
 * compare against EditorTexts enum values rather than strings.
 */
#include "MeasurementDisplay.h"

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <limits>

using EditorTexts::AppliedPolarity;
using EditorTexts::StatusMessage;
using EditorTexts::WorkflowHint;

TEST (MeasurementDisplay, measuredDelayIsInMillisecondsAndZeroWithoutARate)
{
    EXPECT_EQ (MeasurementDisplay::measuredDelayMs (120.0, 48000.0), 2.5);
    EXPECT_EQ (MeasurementDisplay::measuredDelayMs (-60.0, 48000.0), -1.25);
    // At a rate of 3, multiplying by 1000 before dividing rounds differently from dividing first,
    // and the exact equality pins that order.
    EXPECT_EQ (MeasurementDisplay::measuredDelayMs (0.1, 3.0), (0.1 * 1000.0) / 3.0); // the product first
    EXPECT_EQ (MeasurementDisplay::measuredDelayMs (120.0, 0.0), 0.0);
}

TEST (MeasurementDisplay, noMatchThresholdIsTwoSecondsOfSamplesAndAtLeastOne)
{
    // Two seconds of samples: 48000 * 2 = 96000. At 0.25 Hz the result is 0.5, which is raised to
    // the minimum of 1, as are zero and NaN.
    EXPECT_EQ (MeasurementDisplay::noMatchThreshold (48000.0), 96000);
    EXPECT_EQ (MeasurementDisplay::noMatchThreshold (44100.0), 88200);
    EXPECT_EQ (MeasurementDisplay::noMatchThreshold (0.25), 1);
    EXPECT_EQ (MeasurementDisplay::noMatchThreshold (0.0), 1);
    EXPECT_EQ (MeasurementDisplay::noMatchThreshold (std::numeric_limits<double>::quiet_NaN()), 1);
}

TEST (MeasurementDisplay, resultsAreShownForAPositiveScoreWithAKeyInputOrACapturedWindow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double score; bool keyInputValid, scopesHoldData, shown; };
    // A score above zero is required; then either a valid key input or data in the scopes is
    // enough. NaN counts as not positive.
    const Case cases[] = {
        { 0.8, true, false, true },  { 0.8, false, true, true }, { 0.8, false, false, false },
        { 0.0, true, true, false },  { -0.3, true, true, false }, { nan, true, true, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MeasurementDisplay::resultsShown (c.score, c.keyInputValid, c.scopesHoldData), c.shown)
            << c.score << " " << c.keyInputValid << " " << c.scopesHoldData;
}

TEST (MeasurementDisplay, statusFollowsTheDecisionTable)
{
    constexpr int waiting = static_cast<int> (InputStatus::waitingForAudio);
    constexpr int receiving = static_cast<int> (InputStatus::receiving);
    constexpr int silent = static_cast<int> (InputStatus::keyInputSilent);
    constexpr int matches = static_cast<int> (InputStatus::keyInputMatchesTarget);
    // The empty optional stands for the applied-delay line.
    const std::optional<StatusMessage> applied;

    struct Case { const char* what; MeasurementDisplay::StatusInputs in; std::optional<StatusMessage> expected; };
    // Without a valid key input, only a positive score with a window gives the applied line. With
    // one, the waiting, silent and matching statuses win over the score. While receiving, a zero
    // score analyses until the two-second threshold, except when the last field is positive, as in
    // the fresh-score case, which analyses even past it.
    const Case cases[] = {
        { "offline result with a window", { false, waiting, 0.7, true, 0, 48000.0, 0.7 }, applied },
        { "offline result without a window", { false, receiving, 0.7, false, 0, 48000.0, 0.7 }, StatusMessage::inputsMissing },
        { "no key input, no result", { false, receiving, 0.0, true, 200000, 48000.0, 0.0 }, StatusMessage::inputsMissing },
        { "waiting", { true, waiting, 0.7, true, 0, 48000.0, 0.7 }, StatusMessage::waitingForAudio },
        { "silent key input", { true, silent, 0.7, true, 0, 48000.0, 0.7 }, StatusMessage::keyInputSilent },
        { "key input equals target", { true, matches, 0.7, true, 0, 48000.0, 0.7 }, StatusMessage::keyInputMatchesTarget },
        { "one sample short of two seconds", { true, receiving, 0.0, false, 95999, 48000.0, 0.0 }, StatusMessage::analysing },
        { "two seconds without a match", { true, receiving, 0.0, false, 96000, 48000.0, 0.0 }, StatusMessage::noReliableMatch },
        { "a fresh score arrived", { true, receiving, 0.0, false, 96000, 48000.0, 0.4 }, StatusMessage::analysing },
        { "no rate: one sample is enough", { true, receiving, 0.0, false, 1, 0.0, 0.0 }, StatusMessage::noReliableMatch },
        { "no rate, nothing analysed", { true, receiving, 0.0, false, 0, 0.0, 0.0 }, StatusMessage::analysing },
        { "measuring", { true, receiving, 0.6, false, 10, 48000.0, 0.6 }, applied },
        { "late result after two seconds", { true, receiving, 0.6, false, 500000, 48000.0, 0.6 }, applied },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MeasurementDisplay::chooseStatus (c.in), c.expected) << c.what;
}

TEST (MeasurementDisplay, forcedPolarityOverridesTheMeasuredOne)
{
    // Automatic follows the sign of the estimate, while normal and inverted ignore it.
    struct Case { PolarityMode choice; int estimate; AppliedPolarity applied; bool inverted; };
    const Case cases[] = {
        { PolarityMode::automatic, +1, AppliedPolarity::automaticNormal, false },
        { PolarityMode::automatic, -1, AppliedPolarity::automaticInverted, true },
        { PolarityMode::normal, -1, AppliedPolarity::forcedNormal, false },
        { PolarityMode::inverted, +1, AppliedPolarity::forcedInverted, true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (MeasurementDisplay::appliedPolarity (c.choice, c.estimate), c.applied);
        EXPECT_EQ (MeasurementDisplay::appliedPolarityIsInverted (c.choice, c.estimate), c.inverted);
    }
}

TEST (MeasurementDisplay, hintIsRenderingThenReviewThenStart)
{
    // A valid key input gives rendering whatever the other flags say. Otherwise either of the
    // other two flags gives review, and neither gives start.
    EXPECT_EQ (MeasurementDisplay::chooseHint (true, false, false), WorkflowHint::rendering);
    EXPECT_EQ (MeasurementDisplay::chooseHint (true, true, true), WorkflowHint::rendering);
    EXPECT_EQ (MeasurementDisplay::chooseHint (false, true, false), WorkflowHint::review);
    EXPECT_EQ (MeasurementDisplay::chooseHint (false, false, true), WorkflowHint::review);
    EXPECT_EQ (MeasurementDisplay::chooseHint (false, false, false), WorkflowHint::start);
}
