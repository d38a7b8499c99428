#pragma once

// Level bar of the match score between 0 and 1, red below 0.35, amber below 0.5, green above;
// the editor stands it upright beside the overlay scopes.

#include <juce_gui_basics/juce_gui_basics.h>

/** Paints only; changed only through its setters, which repaint on a real change.
    Threading: message thread only. */
class CorrelationMeter : public juce::Component
{
public:
    CorrelationMeter();
    ~CorrelationMeter() override;

    void setActive (bool shouldBeActive);
    /** The match score shown; repaints unless nearly equal to the old value. */
    void setValue (double newValue);
    /** True: the bar grows upwards from the bottom; false: rightwards from the left. */
    void setVertical (bool shouldBeVertical);

    bool isActive() const noexcept { return active; }
    double getValue() const noexcept { return value; }
    bool isVertical() const noexcept { return vertical; }

    void paint (juce::Graphics&) override;

    /** The bar of an active meter of this size showing a positive score: at least 3 pixels long,
        the level clamped to 1. */
    static juce::Rectangle<float> barBounds (float width, float height, double score, bool vertical);

    /** The bar's colour for an unclamped score. */
    static juce::Colour levelColour (double score);

private:
    double value = 0.0;
    bool active = false;
    bool vertical = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorrelationMeter)
};
