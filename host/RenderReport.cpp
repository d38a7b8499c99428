/*
 * Turns one RenderSummary into either aligned lines for a terminal or a single JSON object. Both
 * forms read the measurement only through the WindowReadout helpers (resultsShown,
 * measuredDelayMs, appliedPolarity, statusLine), so the printout decides and words things as the
 * window does. The text form leaves out the delay, score and polarity numbers when no measurement
 * shows. The JSON form always writes every field and adds a "measured" flag instead.
 */
#include "RenderReport.h"

#include <DisplayText.h>

namespace
{

juce::String polarityWord (int polarity)
{
    // Any negative value reads "inverted"; zero and positive values both read "normal".
    return polarity < 0 ? "inverted" : "normal";
}

juce::String field (const juce::String& name, const juce::String& value)
{
    // Pads the name to 16 characters so the values line up in one column; for example "status" is
    // followed by ten spaces.
    return "  " + name.paddedRight (' ', 16) + value + "\n";
}

} // namespace

juce::String formatReportText (const RenderSummary& summary)
{
    const auto& window = summary.window;
    const auto& estimate = window.estimate;

    juce::String text;
    text << "Rendered with the " << buildName (summary.build) << " build: " << summary.output.getFullPathName() << "\n";
    text << field ("output", juce::String (summary.lengthSamples) + " samples, " + juce::String (summary.sampleRate, 0)
                                 + " Hz, " + juce::String (summary.bitsPerSample) + "-bit");

    // The delay, score and polarity lines appear only when the window would show results;
    // otherwise a single placeholder line stands in for them.
    if (resultsShown (window))
    {
        // The sample count is the whole-sample estimate, but the milliseconds come from the
        // refined delay and the prepared sample rate, so the two need not convert exactly into
        // each other.
        text << field ("measured delay", juce::String (estimate.delaySamples) + " samples, " + DisplayText::signedMilliseconds (measuredDelayMs (window)));
        text << field ("refined delay", juce::String (estimate.refinedDelaySamples, 1) + " samples");
        text << field ("match score", juce::String (estimate.correlation, 2));
        // When the polarity is forced, the applied value leads and the measured one follows in
        // brackets, for example "inverted (forced; measured normal)".
        text << field ("polarity", window.polarityMode != PolarityMode::automatic
                                       ? polarityWord (appliedPolarity (window)) + " (forced; measured "
                                             + polarityWord (estimate.polarity) + ")"
                                       : polarityWord (estimate.polarity));
    }
    else
    {
        text << field ("measured delay", "-- (no measurement)");
    }

    // The status line is always written, worded in the window's language.
    text << field ("status", statusLine (window));
    text << field ("latency", juce::String (summary.latencySamples) + " samples (compensated)");
    return text;
}

// Unlike the text form, every field is written whether or not a measurement shows, so a reader
// should check "measured" before trusting the delay and score fields.
juce::String formatReportJson (const RenderSummary& summary)
{
    const auto& window = summary.window;
    const auto& estimate = window.estimate;

    auto* object = new juce::DynamicObject();
    // The var holds a reference to the reference-counted object, so it is never deleted by hand,
    // and the raw pointer stays valid while root lives.
    const juce::var root (object);
    object->setProperty ("build", buildName (summary.build));
    object->setProperty ("output", summary.output.getFullPathName());
    object->setProperty ("sampleRate", summary.sampleRate);
    object->setProperty ("lengthSamples", summary.lengthSamples);
    object->setProperty ("bitsPerSample", summary.bitsPerSample);
    object->setProperty ("measured", resultsShown (window));
    object->setProperty ("delaySamples", estimate.delaySamples);
    object->setProperty ("delayMs", measuredDelayMs (window));
    object->setProperty ("refinedDelaySamples", estimate.refinedDelaySamples);
    object->setProperty ("matchScore", estimate.correlation);
    object->setProperty ("polarity", estimate.polarity);
    object->setProperty ("appliedPolarity", appliedPolarity (window));
    object->setProperty ("polarityForced", window.polarityMode != PolarityMode::automatic);
    object->setProperty ("trimMs", window.trimMs);
    object->setProperty ("phasePercent", summary.phasePercent);
    // Any mode other than music reads "dialogue", and any language other than English reads "es".
    object->setProperty ("mode", window.mode == AlignmentMode::music ? "music" : "dialogue");
    object->setProperty ("language", window.language == InterfaceLanguage::english ? "en" : "es");
    object->setProperty ("status", statusLine (window));
    object->setProperty ("latencySamples", summary.latencySamples);
    // The true argument asks for the whole object on one line.
    return juce::JSON::toString (root, true);
}
