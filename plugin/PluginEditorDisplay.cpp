// The timer tick: the road by which a measurement reaches the window.

#include "PluginEditor.h"

#include "DisplayText.h"
#include "EditorPalette.h"
#include "MeasurementDisplay.h"

using namespace EditorPalette;

void VeskarAudioProcessorEditor::timerCallback()
{
    // The language is compared with the one last applied, so texts and box items are rebuilt only
    // on a change, not on every tick.
    if (static_cast<int> (selectedLanguage()) != displayedLanguage)
        refreshLanguage();

    const bool spanish = selectedLanguage() == InterfaceLanguage::spanish;
    const bool dialogue = selectedMode() == AlignmentMode::dialogue;

    modeDescriptionLabel.setText (EditorTexts::modeDescription (spanish, dialogue), juce::dontSendNotification);
    routingLabel.setText (EditorTexts::routingLine (spanish, dialogue), juce::dontSendNotification);

    const auto estimate = audioProcessor.publishedEstimate();
    const bool keyInputValid = audioProcessor.keyInputValid.load (std::memory_order_relaxed);
    const double sampleRate = audioProcessor.preparedSampleRate.load (std::memory_order_relaxed);
    // The measured delay comes from the refined (fractional) delay at the prepared rate.
    const double measuredMs = MeasurementDisplay::measuredDelayMs (estimate.refinedDelaySamples, sampleRate);
    const double score = estimate.correlation;

    // The published window, copied whole under the sequence counter into storage sized once.
    if (! snapshotReference.empty())
    {
        // The capacity is the snapshot size; n is the length of the whole window that was copied.
        const int n = audioProcessor.copyPublishedScope (snapshotReference.data(), snapshotTarget.data(),
                                                         static_cast<int> (snapshotReference.size()));
        // With fewer than 2 samples both scopes keep their previous traces.
        if (n >= 2)
        {
            // A rate of 0, before the first preparation, falls back to 48000, the scopes' own
            // default.
            const double scopeRate = sampleRate > 0.0 ? sampleRate : 48000.0;
            // Both scopes receive the same window; only the shift and inversion that
            // updateOverlayPreview sets make them differ.
            unprocessedScope.setSamples (snapshotReference.data(), snapshotTarget.data(), n, scopeRate);
            processedScope.setSamples (snapshotReference.data(), snapshotTarget.data(), n, scopeRate);
        }
    }

    const auto legends = EditorTexts::scopeLegends (spanish, dialogue);
    unprocessedScope.setLabels (legends.reference, legends.target);
    processedScope.setLabels (legends.reference, legends.target);

    // Runs after the new samples are stored, so that holdsData judges the current traces.
    updateOverlayPreview();
    refreshWorkflowHint (spanish, keyInputValid);

    // Results count as drawable when either scope holds data.
    const bool scopesHoldData = holdsData (unprocessedScope) || holdsData (processedScope);
    const bool shown = MeasurementDisplay::resultsShown (score, keyInputValid, scopesHoldData);

    delayMeter.setActive (shown);
    delayMeter.setValueMs (measuredMs);
    correlationMeter.setActive (shown);
    correlationMeter.setValue (score);

    const auto names = EditorTexts::readoutNames (spanish);
    const auto polarity = selectedPolarity();
    const auto setReadout = [] (juce::Label& label, const juce::String& text, juce::Colour colour) {
        label.setText (text, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, colour);
    };
    if (shown)
    {
        // The readout shows the polarity actually applied, the user's choice combined with the
        // estimate's.
        const bool inverted = MeasurementDisplay::appliedPolarityIsInverted (polarity, estimate.polarity);
        setReadout (delayReadout, EditorTexts::readout (names.delay, DisplayText::signedMilliseconds (measuredMs)), accentColour);
        setReadout (polarityReadout, EditorTexts::readout (names.polarity, EditorTexts::polarityReadoutValue (inverted)), meterGreen);
        setReadout (confidenceReadout, EditorTexts::readout (names.confidence, DisplayText::twoDecimals (score)),
                    CorrelationMeter::levelColour (score));
    }
    else
    {
        // Until a result is shown, each readout shows dashes in the dim colour.
        setReadout (delayReadout, EditorTexts::readout (names.delay, "--"), dimColour);
        setReadout (polarityReadout, EditorTexts::readout (names.polarity, "--"), dimColour);
        setReadout (confidenceReadout, EditorTexts::readout (names.confidence, "--"), dimColour);
    }

    MeasurementDisplay::StatusInputs status;
    status.keyInputValid = keyInputValid;
    status.inputStatus = audioProcessor.inputStatus.load (std::memory_order_relaxed);
    status.score = score;
    status.scopesHoldData = scopesHoldData;
    status.analysedSamples = audioProcessor.analyzedSamples.load (std::memory_order_relaxed);
    status.sampleRate = sampleRate;
    status.latestScore = audioProcessor.latestCorrelation.load (std::memory_order_relaxed);

    // An empty optional from chooseStatus means that no message applies, and the line shows what
    // is being applied instead.
    if (const auto message = MeasurementDisplay::chooseStatus (status))
    {
        statusLabel.setText (EditorTexts::statusMessage (*message, spanish, dialogue), juce::dontSendNotification);
    }
    else
    {
        // The applied line reads the estimate and the rate afresh.
        const auto applied = audioProcessor.publishedEstimate();
        const double appliedMeasuredMs = MeasurementDisplay::measuredDelayMs (
            applied.refinedDelaySamples, audioProcessor.preparedSampleRate.load (std::memory_order_relaxed));
        // The applied line combines the freshly read measured delay, the manual trim and the
        // applied polarity.
        statusLabel.setText (EditorTexts::appliedLine (spanish, appliedMeasuredMs, selectedTrimMs(),
                                                       MeasurementDisplay::appliedPolarity (polarity, applied.polarity)),
                             juce::dontSendNotification);
    }
}
