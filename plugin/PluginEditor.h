#pragma once

// The plug-in window: header with product name, edition, version and language choice; the
// analysis panel with mode choice, mode description, routing line, readouts, two overlay scopes
// and the correlation meter, status line, workflow hint and delay meter; the controls panel with
// the manual trim and the polarity choice. Every text in Spanish or English.

#include "CorrelationMeter.h"
#include "DelayMeter.h"
#include "OverlayScope.h"
#include "PluginProcessor.h"
#include "QuorlinLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Reads the processor's published measurement, input check and scope window every 41 ms and
    writes to it only through the attachments of its four controls (mode, language, trim,
    polarity).
    Threading: message thread only (construction, destruction, layout, painting, the timer tick
    and the control callbacks); it reads the processor's atomics one load at a time and its scope
    window under the sequence counter, and takes no lock. */
class VeskarAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::Timer
{
public:
    /** Builds every widget, attaches the controls and starts the timer. Allocates. */
    explicit VeskarAudioProcessorEditor (VeskarAudioProcessor&);
    ~VeskarAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One tick: texts on a language change, mode and routing lines, the scope window, preview,
        hint, meters, readouts and status line. Public so that a render or a test can tick the
        window without a running message loop. Allocates nothing for the traces once their size
        is steady. */
    void timerCallback() override;

private:
    void refreshLanguage();
    void updateOverlayPreview();
    void refreshWorkflowHint (bool spanish, bool keyInputValid);

    // The parameters, looked up by ID at every reading; a missing one reads as its neutral value.
    template <typename Reading>
    auto readParameter (const char* id, Reading reading) const;
    InterfaceLanguage selectedLanguage() const;
    AlignmentMode selectedMode() const;
    double selectedTrimMs() const;
    PolarityMode selectedPolarity() const;

    /** A scope holds data when both of its traces have at least 2 samples. */
    static bool holdsData (const OverlayScope&);

    VeskarAudioProcessor& audioProcessor;
    std::unique_ptr<QuorlinLookAndFeel> lookAndFeel { std::make_unique<QuorlinLookAndFeel>() };

    juce::Label titleLabel;
    juce::Label editionLabel;
    juce::Label versionLabel;
    juce::Label languageLabel;
    juce::ComboBox languageBox;
    juce::Label analysisSectionLabel;
    juce::Label controlsSectionLabel;
    juce::Label modeLabel;
    juce::ComboBox modeBox;
    juce::Label modeDescriptionLabel;
    juce::Label routingLabel;
    juce::Label statusLabel;
    juce::Label workflowHintLabel;
    juce::Label delayReadout;
    juce::Label polarityReadout;
    juce::Label confidenceReadout;
    juce::Label measuredDelayLabel;
    DelayMeter delayMeter;
    juce::Label corrLabel;
    CorrelationMeter correlationMeter;
    OverlayScope unprocessedScope;
    OverlayScope processedScope;
    std::vector<float> snapshotReference;
    std::vector<float> snapshotTarget;
    juce::Label trimLabel;
    juce::Slider trimSlider;
    juce::Label polarityLabel;
    juce::ComboBox polarityBox;

    juce::Rectangle<int> analysisPanelBounds;
    juce::Rectangle<int> controlsPanelBounds;

    // Declared after the controls they bind, so that they are destroyed first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> languageAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> polarityAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> trimAttachment;

    int displayedLanguage = 0; // the InterfaceLanguage that refreshLanguage last applied

    friend struct VeskarEditorInspector; // the tests' view of the widgets

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeskarAudioProcessorEditor)
};
