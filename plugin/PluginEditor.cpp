/*
 * Builds, lays out and paints the plug-in window, and gives the rest of the editor its parameter
 * readings. The constructor styles every label through the shared helpers, binds the four controls
 * to the parameter tree with attachments, sizes the scope snapshot buffers once, lets
 * refreshLanguage fill the texts and the mode and polarity items, and only then starts the tick.
 * resized carves fixed rows from the top and bottom inwards so that the two scopes take whatever
 * height is left, and it records the two panel rectangles that paint fills and outlines. Each
 * parameter reading looks the parameter up by ID and reads the parameter object itself.
 */
#include "PluginEditor.h"

#include "EditorPalette.h"
#include "JuceCompat.h"

#include <algorithm>
#include <optional>

using namespace EditorPalette;

namespace
{

// Sets only the font, through VeskarCompat::plainFont, and the justification; the text colour is
// left to the caller or to the look-and-feel.
void styleLabel (juce::Label& label, float fontHeight, float extraKerning, juce::Justification justification)
{
    label.setFont (VeskarCompat::plainFont (fontHeight, extraKerning));
    label.setJustificationType (justification);
}

// Section headings are 11 px with 0.14 extra kerning, left-aligned and dim.
void styleSectionLabel (juce::Label& label)
{
    styleLabel (label, 11.0f, 0.14f, juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, dimColour);
}

// Field captions are 12 px with no extra kerning, left-aligned and dim, the same look as the
// section headings apart from size and spacing.
void styleFieldLabel (juce::Label& label)
{
    styleLabel (label, 12.0f, 0.0f, juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, dimColour);
}

} // namespace

VeskarAudioProcessorEditor::VeskarAudioProcessorEditor (VeskarAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      audioProcessor (processor)
{
    // Set before any widget is added, so every child draws through this look-and-feel from its
    // first paint.
    setLookAndFeel (lookAndFeel.get());
    auto& parameters = audioProcessor.parameters;

    // Holds each header label by reference together with its style, so that one loop can style,
    // colour and add all four.
    struct HeaderLabel
    {
        juce::Label& label;
        float height;
        float kerning;
        juce::Justification justification;
        juce::Colour colour;
    };
    const HeaderLabel header[] = {
        { titleLabel, 22.0f, 0.22f, juce::Justification::centredLeft, textColour },
        { editionLabel, 13.0f, 0.0f, juce::Justification::centredLeft, dimColour },
        { versionLabel, 12.0f, 0.0f, juce::Justification::centredLeft, dimColour },
        { languageLabel, 11.0f, 0.12f, juce::Justification::centredRight, dimColour },
    };
    titleLabel.setText ("QUORLIN", juce::dontSendNotification); // the same in both languages, never changed
    for (const auto& h : header)
    {
        styleLabel (h.label, h.height, h.kerning, h.justification);
        h.label.setColour (juce::Label::textColourId, h.colour);
        addAndMakeVisible (h.label);
    }

    // fromUTF8 builds the accented name from its UTF-8 bytes; the English item is plain ASCII.
    languageBox.addItem (juce::String::fromUTF8 ("Español"), 1);
    languageBox.addItem ("English", 2);
    addAndMakeVisible (languageBox);
    // Created after the items exist, so the attachment's first sync with the parameter can select
    // one of them.
    languageAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        parameters, ParameterIds::interfaceLanguage, languageBox);

    for (auto* label : { &analysisSectionLabel, &controlsSectionLabel })
    {
        styleSectionLabel (*label);
        addAndMakeVisible (*label);
    }

    styleFieldLabel (modeLabel);
    addAndMakeVisible (modeLabel);
    addAndMakeVisible (modeBox); // its items and first selection come from refreshLanguage
    // The box is still empty here; refreshLanguage refills it and, while nothing is selected,
    // falls back to the parameter's mode plus one as the item ID.
    modeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        parameters, ParameterIds::alignmentMode, modeBox);

    // The readouts take their colours from each tick; until then the look-and-feel's.
    struct AnalysisLabel { juce::Label& label; float height; std::optional<juce::Colour> colour; };
    const AnalysisLabel analysis[] = {
        { modeDescriptionLabel, 12.5f, textColour }, { routingLabel, 12.0f, dimColour },
        { statusLabel, 12.5f, textColour },          { workflowHintLabel, 11.0f, dimColour },
        { delayReadout, 12.0f, std::nullopt },       { polarityReadout, 12.0f, std::nullopt },
        { confidenceReadout, 12.0f, std::nullopt },
    };
    // All seven labels share left justification and no extra kerning; only their height and their
    // optional colour differ.
    for (const auto& a : analysis)
    {
        styleLabel (a.label, a.height, 0.0f, juce::Justification::centredLeft);
        if (a.colour.has_value())
            a.label.setColour (juce::Label::textColourId, *a.colour);
        addAndMakeVisible (a.label);
    }

    styleFieldLabel (measuredDelayLabel);
    addAndMakeVisible (measuredDelayLabel);
    addAndMakeVisible (delayMeter);

    styleFieldLabel (corrLabel);
    addAndMakeVisible (corrLabel);
    // The meter stands upright in the 32 px column that resized places beside the scopes.
    correlationMeter.setVertical (true);
    addAndMakeVisible (correlationMeter);
    addAndMakeVisible (unprocessedScope);
    addAndMakeVisible (processedScope);

    // The longest window the processor publishes, so that a tick copies in place.
    snapshotReference.assign (4096, 0.0f);
    // Must match the reference buffer's size, because the tick passes the reference size as the
    // capacity for both buffers.
    snapshotTarget.assign (4096, 0.0f);

    styleFieldLabel (trimLabel);
    addAndMakeVisible (trimLabel);
    trimSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // Editable text box (not read-only) on the right, 74 by 22 px.
    trimSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 74, 22);
    trimSlider.setTextValueSuffix (" ms");
    addAndMakeVisible (trimSlider);
    trimAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        parameters, ParameterIds::delayOffsetMs, trimSlider);
    trimSlider.onValueChange = [this] { updateOverlayPreview(); }; // after the attachment's first update

    styleFieldLabel (polarityLabel);
    addAndMakeVisible (polarityLabel);
    addAndMakeVisible (polarityBox);
    polarityAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        parameters, ParameterIds::polarityMode, polarityBox);
    // A polarity change redraws the processed scope's inversion at once, without waiting for the
    // next tick.
    polarityBox.onChange = [this] { updateOverlayPreview(); };

    setResizable (true, true);
    setResizeLimits (560, 680, 1100, 1100);
    // The first size lies inside the limits set above.
    setSize (660, 760);

    // Must come after the attachments and before the timer: it reads the boxes' current selections
    // and fills their items before the first tick reads anything.
    refreshLanguage();
    // 41 ms is about 24 ticks a second.
    startTimer (41);
}

VeskarAudioProcessorEditor::~VeskarAudioProcessorEditor()
{
    // The widgets go before the look-and-feel they draw through (declaration order); the timer
    // stops with its base, which no tick can overtake on the message thread.
    setLookAndFeel (nullptr);
}

// The ParameterReading functions take a pointer to an atomic, like the tree's raw values, so the
// value is wrapped in a local atomic; a missing ID hands them nullptr instead.
template <typename Reading>
auto VeskarAudioProcessorEditor::readParameter (const char* id, Reading reading) const
{
    // The value is taken from the parameter itself rather than the tree's raw value: a change
    // reaches the attachments (and so the trim and polarity callbacks) before the tree's copy,
    // which would still hold the old value while host automation runs those callbacks.
    if (const auto* parameter = audioProcessor.parameters.getParameter (id))
    {
        // convertFrom0to1 turns the normalised value back into the parameter's own range, the same
        // unit as the tree's raw value.
        const std::atomic<float> raw { parameter->convertFrom0to1 (parameter->getValue()) };
        return reading (&raw);
    }

    return reading (nullptr);
}

InterfaceLanguage VeskarAudioProcessorEditor::selectedLanguage() const
{
    return readParameter (ParameterIds::interfaceLanguage, ParameterReading::interfaceLanguage);
}

AlignmentMode VeskarAudioProcessorEditor::selectedMode() const
{
    return readParameter (ParameterIds::alignmentMode, ParameterReading::alignmentMode);
}

double VeskarAudioProcessorEditor::selectedTrimMs() const
{
    return readParameter (ParameterIds::delayOffsetMs, ParameterReading::delayOffsetMs);
}

PolarityMode VeskarAudioProcessorEditor::selectedPolarity() const
{
    return readParameter (ParameterIds::polarityMode, ParameterReading::polarityMode);
}

bool VeskarAudioProcessorEditor::holdsData (const OverlayScope& scope)
{
    return scope.getReferenceSamples().size() >= 2 && scope.getTargetSamples().size() >= 2;
}

// Worked height for the first 660 by 760 size: the 12 px margins leave 736; the 52 px header, an 8
// px gap, the 88 px controls panel and another 8 px gap leave 580 for the analysis panel.
void VeskarAudioProcessorEditor::resized()
{
    auto area = getLocalBounds().reduced (16, 12);

    auto header = area.removeFromTop (52);
    auto languageColumn = header.removeFromRight (160);
    languageLabel.setBounds (languageColumn.removeFromTop (14));
    languageBox.setBounds (languageColumn.removeFromTop (24));
    titleLabel.setBounds (header.removeFromTop (24));
    editionLabel.setBounds (header.removeFromTop (14));
    versionLabel.setBounds (header);

    area.removeFromTop (8);
    // The controls panel is taken from the bottom before the analysis panel is assigned, so the
    // analysis panel gets all remaining height.
    controlsPanelBounds = area.removeFromBottom (88);
    area.removeFromBottom (8);
    analysisPanelBounds = area;

    auto analysis = analysisPanelBounds.reduced (10, 6);
    analysisSectionLabel.setBounds (analysis.removeFromTop (14));
    auto modeRow = analysis.removeFromTop (24);
    modeLabel.setBounds (modeRow.removeFromLeft (132));
    modeBox.setBounds (modeRow);
    analysis.removeFromTop (4);
    modeDescriptionLabel.setBounds (analysis.removeFromTop (18));
    routingLabel.setBounds (analysis.removeFromTop (16));
    analysis.removeFromTop (4);
    auto readoutRow = analysis.removeFromTop (16);
    delayReadout.setBounds (readoutRow.removeFromLeft (150));
    polarityReadout.setBounds (readoutRow.removeFromLeft (160));
    confidenceReadout.setBounds (readoutRow);
    analysis.removeFromTop (4);

    // Bottom rows are taken before the scopes, so the scopes keep whatever is left. At 760 px this
    // is 568 after the padding, less 100 from the top rows and 68 from the bottom rows, which
    // leaves 400.
    auto meterRow = analysis.removeFromBottom (22);
    measuredDelayLabel.setBounds (meterRow.removeFromLeft (132));
    delayMeter.setBounds (meterRow.reduced (0, 2));
    analysis.removeFromBottom (4);
    workflowHintLabel.setBounds (analysis.removeFromBottom (16));
    analysis.removeFromBottom (2);
    statusLabel.setBounds (analysis.removeFromBottom (20));
    analysis.removeFromBottom (4);

    auto scopes = analysis;
    const int scopesHeight = scopes.getHeight();
    // The correlation column spans the full scopes height, beside both scopes.
    auto correlationColumn = scopes.removeFromRight (32);
    corrLabel.setBounds (correlationColumn.removeFromTop (14));
    correlationMeter.setBounds (correlationColumn);
    scopes.removeFromRight (6);
    // With 400 px the unprocessed scope gets max (72, 198) = 198, then a 4 px gap, and the
    // processed scope takes the remaining 198; at small heights the 72 px floor favours the upper
    // scope.
    unprocessedScope.setBounds (scopes.removeFromTop (std::max (72, scopesHeight / 2 - 2)));
    scopes.removeFromTop (4);
    processedScope.setBounds (scopes);

    auto controls = controlsPanelBounds.reduced (10, 6);
    controlsSectionLabel.setBounds (controls.removeFromTop (14));
    auto trimRow = controls.removeFromTop (26);
    trimLabel.setBounds (trimRow.removeFromLeft (132));
    trimSlider.setBounds (trimRow);
    controls.removeFromTop (4);
    auto polarityRow = controls.removeFromTop (24);
    polarityLabel.setBounds (polarityRow.removeFromLeft (132));
    // The polarity box keeps a fixed 220 px; the rest of the row stays empty.
    polarityBox.setBounds (polarityRow.removeFromLeft (220));
}

void VeskarAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    // The panel rectangles are those of the last resized call; the fill and the 1 px border share
    // the 3 px corner radius.
    for (const auto& panel : { analysisPanelBounds, controlsPanelBounds })
    {
        const auto r = panel.toFloat();
        g.setColour (panelColour);
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (borderColour);
        g.drawRoundedRectangle (outlineBounds (r), 3.0f, 1.0f);
    }
}
