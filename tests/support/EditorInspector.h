/*
 * Gives tests direct reach into a live editor's widgets, layout rectangles, snapshot buffers,
 * language state and two of its update operations, through a reference the inspector holds.
 * children() lists each added component under its member name. child() finds one of them by that
 * name, and label() and comboBox() cast the result to the widget type a test expects. The
 * remaining accessors return the editor's members directly, so what a test sees follows the
 * editor's current state.
 */
#pragma once

// The tests' view of the editor's widgets and private operations.

#include "PluginEditor.h"

#include <utility>
#include <vector>

struct VeskarEditorInspector
{
    // The inspector owns nothing, so it must not outlive the editor it refers to.
    VeskarAudioProcessorEditor& editor;

    /** Every child the editor adds, by member name, in the order it adds them. */
    std::vector<std::pair<const char*, juce::Component*>> children() const
    {
        auto& e = editor;
        // The list is meant to match the editor's children in the order they are added. A widget
        // the editor starts adding needs an entry here, or tests that walk children() will miss
        // it.
        return { { "titleLabel", &e.titleLabel },
                 { "editionLabel", &e.editionLabel },
                 { "versionLabel", &e.versionLabel },
                 { "languageLabel", &e.languageLabel },
                 { "languageBox", &e.languageBox },
                 { "analysisSectionLabel", &e.analysisSectionLabel },
                 { "controlsSectionLabel", &e.controlsSectionLabel },
                 { "modeLabel", &e.modeLabel },
                 { "modeBox", &e.modeBox },
                 { "modeDescriptionLabel", &e.modeDescriptionLabel },
                 { "routingLabel", &e.routingLabel },
                 { "statusLabel", &e.statusLabel },
                 { "workflowHintLabel", &e.workflowHintLabel },
                 { "delayReadout", &e.delayReadout },
                 { "polarityReadout", &e.polarityReadout },
                 { "confidenceReadout", &e.confidenceReadout },
                 { "measuredDelayLabel", &e.measuredDelayLabel },
                 { "delayMeter", &e.delayMeter },
                 { "corrLabel", &e.corrLabel },
                 { "correlationMeter", &e.correlationMeter },
                 { "unprocessedScope", &e.unprocessedScope },
                 { "processedScope", &e.processedScope },
                 { "trimLabel", &e.trimLabel },
                 { "trimSlider", &e.trimSlider },
                 { "polarityLabel", &e.polarityLabel },
                 { "polarityBox", &e.polarityBox } };
    }

    juce::Component& child (const char* name) const
    {
        // This is a linear search that compares names by text rather than by pointer, so a string
        // literal from any translation unit matches. The first entry with that name wins.
        for (const auto& [childName, component] : children())
            if (juce::String (childName) == name)
                return *component;

        // An unknown name throws std::invalid_argument, with the name as its message, instead of
        // returning a dangling reference.
        throw std::invalid_argument (name);
    }

    // A dynamic_cast to a reference throws std::bad_cast when the named child is not a Label, for
    // example label ("modeBox").
    juce::Label& label (const char* name) const { return dynamic_cast<juce::Label&> (child (name)); }
    juce::ComboBox& comboBox (const char* name) const { return dynamic_cast<juce::ComboBox&> (child (name)); }
    juce::Slider& trimSlider() const { return editor.trimSlider; }
    DelayMeter& delayMeter() const { return editor.delayMeter; }
    CorrelationMeter& correlationMeter() const { return editor.correlationMeter; }
    OverlayScope& unprocessedScope() const { return editor.unprocessedScope; }
    OverlayScope& processedScope() const { return editor.processedScope; }

    // These are references into the editor's own vectors, so they show later updates and are only
    // valid while the editor lives.
    const std::vector<float>& snapshotReference() const { return editor.snapshotReference; }
    const std::vector<float>& snapshotTarget() const { return editor.snapshotTarget; }
    juce::Rectangle<int> analysisPanelBounds() const { return editor.analysisPanelBounds; }
    juce::Rectangle<int> controlsPanelBounds() const { return editor.controlsPanelBounds; }
    int displayedLanguage() const { return editor.displayedLanguage; }
    // The editor keeps ownership; the pointer is only for comparison or inspection.
    juce::LookAndFeel* ownLookAndFeel() const { return editor.lookAndFeel.get(); }

    // Runs the editor's own operations on the calling thread, so a test can trigger a refresh
    // directly and then inspect the widgets.
    void refreshLanguage() const { editor.refreshLanguage(); }
    void updateOverlayPreview() const { editor.updateOverlayPreview(); }
};
