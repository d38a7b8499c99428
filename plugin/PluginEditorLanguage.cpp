// The window's static texts in the chosen language.

#include "PluginEditor.h"

#include "EditorTexts.h"

void VeskarAudioProcessorEditor::refreshLanguage()
{
    const bool spanish = selectedLanguage() == InterfaceLanguage::spanish;
    displayedLanguage = static_cast<int> (selectedLanguage());

    // The boxes are refilled below: keep what they show, or take the parameters' choices while
    // they are still empty (the first call, from the constructor).
    const int modeId = modeBox.getSelectedId() > 0 ? modeBox.getSelectedId()
                                                   : static_cast<int> (selectedMode()) + 1;
    const int polarityId = polarityBox.getSelectedId() > 0 ? polarityBox.getSelectedId()
                                                           : static_cast<int> (selectedPolarity()) + 1;

    const auto texts = EditorTexts::staticTexts (spanish, JucePlugin_VersionString);
    editionLabel.setText (texts.edition, juce::dontSendNotification);
    languageLabel.setText (texts.languageCaption, juce::dontSendNotification);
    versionLabel.setText (texts.version, juce::dontSendNotification);
    analysisSectionLabel.setText (texts.analysisSection, juce::dontSendNotification);
    unprocessedScope.setScopeTitle (texts.unprocessedTitle);
    processedScope.setScopeTitle (texts.processedTitle);
    controlsSectionLabel.setText (texts.controlsSection, juce::dontSendNotification);
    modeLabel.setText (texts.modeCaption, juce::dontSendNotification);
    measuredDelayLabel.setText (texts.measuredDelayCaption, juce::dontSendNotification);
    corrLabel.setText (texts.correlationCaption, juce::dontSendNotification);
    trimLabel.setText (texts.trimCaption, juce::dontSendNotification);
    polarityLabel.setText (texts.polarityCaption, juce::dontSendNotification);

    // Without notification, refilling neither writes the parameters nor runs the preview.
    polarityBox.clear (juce::dontSendNotification);
    for (int i = 0; i < 3; ++i)
        polarityBox.addItem (texts.polarityItems[static_cast<std::size_t> (i)], i + 1);
    polarityBox.setSelectedId (polarityId, juce::dontSendNotification);

    modeBox.clear (juce::dontSendNotification);
    for (int i = 0; i < 2; ++i)
        modeBox.addItem (texts.modeItems[static_cast<std::size_t> (i)], i + 1);
    modeBox.setSelectedId (modeId, juce::dontSendNotification);

    refreshWorkflowHint (spanish, audioProcessor.keyInputValid.load (std::memory_order_relaxed));
}
