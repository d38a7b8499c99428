#pragma once

// Every text the window shows, in Spanish and English. Pure functions of the language (and the
// alignment mode where a text depends on it); all non-ASCII texts are built from UTF-8.

#include <juce_core/juce_core.h>

#include <array>

namespace EditorTexts
{

/** The texts that refreshLanguage applies. */
struct StaticTexts
{
    juce::String edition, languageCaption, version, analysisSection, unprocessedTitle, processedTitle,
        controlsSection, modeCaption, measuredDelayCaption, correlationCaption, trimCaption, polarityCaption;
    std::array<juce::String, 3> polarityItems; // automatic, forced normal, forced inverted
    std::array<juce::String, 2> modeItems;     // dialogue, music
};

/** versionNumber: the product's version, e.g. "0.4.13". Allocates. */
StaticTexts staticTexts (bool spanish, const juce::String& versionNumber);

juce::String modeDescription (bool spanish, bool dialogue);
juce::String routingLine (bool spanish, bool dialogue);

struct ScopeLegends
{
    juce::String reference, target;
};

ScopeLegends scopeLegends (bool spanish, bool dialogue);

struct ReadoutNames
{
    juce::String delay, polarity, confidence;
};

ReadoutNames readoutNames (bool spanish);

/** A readout's text: the name, two blanks, the value. */
juce::String readout (const juce::String& name, const juce::String& value);

/** The polarity readout's value: "inv." or "norm.". */
juce::String polarityReadoutValue (bool inverted);

/** The status lines other than the applied line. */
enum class StatusMessage
{
    inputsMissing,
    waitingForAudio,
    keyInputSilent,
    keyInputMatchesTarget,
    noReliableMatch,
    analysing
};

juce::String statusMessage (StatusMessage, bool spanish, bool dialogue);

/** The polarity named in the applied line. */
enum class AppliedPolarity
{
    forcedNormal,
    forcedInverted,
    automaticNormal,
    automaticInverted
};

/** "Applied: +1.23 ms", with " (measured ... ms + trim ... ms)" when |trim| > 0.001, then
    "    Polarity: " and the polarity word. */
juce::String appliedLine (bool spanish, double measuredMs, double trimMs, AppliedPolarity);

/** The workflow hint's three states. */
enum class WorkflowHint
{
    rendering, // the key input is valid: a render is running
    review,    // a captured window is in the scopes
    start      // nothing yet
};

juce::String workflowHint (WorkflowHint, bool spanish);

} // namespace EditorTexts
