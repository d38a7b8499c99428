#pragma once

// Two short waveforms on one time axis: the reference in the accent colour and the target in
// the lav colour, scaled by their common peak, the target optionally shifted and inverted; a
// header with title and legends above, five time labels below.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Paints only what the editor hands it; changed only through its setters, which repaint on a
    real change (handing new traces always repaints). Threading: message thread only. */
class OverlayScope : public juce::Component
{
public:
    OverlayScope();
    ~OverlayScope() override;

    /** Stores the sample rate; when both pointers are given, replaces both traces with their
        first numSamples values and repaints. Allocates only when the traces grow. */
    void setSamples (const float* reference, const float* target, int numSamples, double newSampleRate);
    /** Time shift of the target in ms; positive draws it later (to the right). */
    void setShiftMs (double newShiftMs);
    void setInvertTarget (bool shouldInvert);
    /** The editor's go-ahead for drawing the traces. */
    void setHasData (bool newHasData);
    void setScopeTitle (const juce::String& newTitle);
    void setLabels (const juce::String& newReferenceLabel, const juce::String& newTargetLabel);

    const std::vector<float>& getReferenceSamples() const noexcept { return referenceSamples; }
    const std::vector<float>& getTargetSamples() const noexcept { return targetSamples; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getShiftMs() const noexcept { return shiftMs; }
    bool isTargetInverted() const noexcept { return invertTarget; }
    bool getHasData() const noexcept { return hasData; }
    const juce::String& getScopeTitle() const noexcept { return title; }
    const juce::String& getReferenceLabel() const noexcept { return referenceLabel; }
    const juce::String& getTargetLabel() const noexcept { return targetLabel; }

    void paint (juce::Graphics&) override;

    //==============================================================================
    // The drawing's geometry and texts, as pure functions of the scope's state.

    struct Layout
    {
        juce::Rectangle<float> inner;  // the bounds less 10 px left and right, 8 px top and bottom
        juce::Rectangle<float> axis;   // time labels, at the bottom of inner
        juce::Rectangle<float> header; // title and legends, at the top of what is left
        juce::Rectangle<float> plot;   // the traces
        float centreY = 0.0f;          // the plot's zero line
    };

    static Layout layout (float width, float height);

    /** Milliseconds the traces span: the reference length at the sample rate, or 20 ms when
        there is no reference or no positive rate. */
    static double timeWindowMs (std::size_t numReferenceSamples, double sampleRate);

    /** The label of grid line i (0 to 4): its time in the framework's general notation and " ms". */
    static juce::String timeLabel (int lineIndex, double windowMs);

    /** The x of grid line i (0 to 4): the plot's left edge to its right edge in quarters. */
    static float gridLineX (const Layout&, int lineIndex);

    /** The box of grid line i's label `text`, on whole pixels (halves to the even neighbour):
        36 px wide, or the text's width when that is more; centred on the line, except the first
        and last, which lie inside the plot and end at their lines, so that every label stays
        whole inside the scope. */
    static juce::Rectangle<int> timeLabelBox (const Layout&, int lineIndex, const juce::String& text);

    /** How grid line i's label sits in its box: towards its line, vertically centred. */
    static juce::Justification timeLabelJustification (int lineIndex);

    /** The time labels' font: the default typeface, plain, 10 px. */
    static juce::Font timeLabelFont();

    struct HeaderSlots
    {
        juce::Rectangle<int> title;          // empty when there is no title
        juce::Rectangle<int> referenceLabel;
        juce::Rectangle<int> targetLabel;
        juce::Rectangle<int> shiftReadout;   // the rightmost 72 px of the whole header
    };

    static HeaderSlots headerSlots (const Layout&, bool hasTitle);

    /** The common peak of both traces over their finite samples, never below 0.000001. */
    static float tracePeak (const std::vector<float>& reference, const std::vector<float>& target);

    /** The points of one trace in the plot: decimated to fewer than two per pixel column, read
        shiftMs later by linear interpolation, negated when inverted, scaled by the peak to 42 % of
        the plot height. A point whose neighbours fall outside the trace, or whose value or
        position is not finite, is left out. Allocates (the result). */
    static std::vector<juce::Point<float>> tracePoints (const std::vector<float>& samples, const Layout&,
                                                        float peak, double shiftMs, double sampleRate,
                                                        bool invert);

    /** Whether the shift readout shows (|shift| above 0.005 ms), and its text. */
    static bool showsShiftReadout (double shiftMs);
    static juce::String shiftReadoutText (double shiftMs);

private:
    void drawTrace (juce::Graphics&, const std::vector<float>& samples, juce::Colour, const Layout&,
                    float peak, double traceShiftMs, bool invert) const;

    std::vector<float> referenceSamples;
    std::vector<float> targetSamples;
    double sampleRate = 48000.0;
    double shiftMs = 0.0;
    bool invertTarget = false;
    bool hasData = false;
    juce::String title;
    juce::String referenceLabel { "BOOM" };
    juce::String targetLabel { "LAV" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayScope)
};
