// The processed scope's preview of the alignment, and the workflow hint.

#include "PluginEditor.h"

#include "EditorPalette.h"
#include "MeasurementDisplay.h"

void VeskarAudioProcessorEditor::updateOverlayPreview()
{
    const auto estimate = audioProcessor.publishedEstimate();
    const double measuredMs = MeasurementDisplay::measuredDelayMs (
        estimate.refinedDelaySamples, audioProcessor.preparedSampleRate.load (std::memory_order_relaxed));

    // The unprocessed scope always shows the raw window, neither shifted nor inverted.
    unprocessedScope.setShiftMs (0.0);
    unprocessedScope.setInvertTarget (false);
    unprocessedScope.setHasData (holdsData (unprocessedScope));

    // A late target (positive delay) is drawn earlier, under the reference.
    processedScope.setShiftMs (-(measuredMs + selectedTrimMs()));
    // Worked example: a measured 1.5 ms with a 0.25 ms trim shifts the target by -1.75 ms, so it
    // is drawn 1.75 ms earlier. The inversion uses the same polarity combination as the readout.
    processedScope.setInvertTarget (MeasurementDisplay::appliedPolarityIsInverted (selectedPolarity(), estimate.polarity));
    processedScope.setHasData (holdsData (processedScope));
}

void VeskarAudioProcessorEditor::refreshWorkflowHint (bool spanish, bool keyInputValid)
{
    const auto hint = MeasurementDisplay::chooseHint (keyInputValid, holdsData (unprocessedScope), holdsData (processedScope));

    workflowHintLabel.setText (EditorTexts::workflowHint (hint, spanish), juce::dontSendNotification);
    // Only the start hint is dim; every other hint is drawn in the accent colour.
    workflowHintLabel.setColour (juce::Label::textColourId,
                                 hint == EditorTexts::WorkflowHint::start ? EditorPalette::dimColour
                                                                          : EditorPalette::accentColour);
}
