#pragma once

// Horizontal centre-zero bar of the measured delay within +/- 20 ms, with a marker at the value
// and the value as text; a positive delay (the target arrives late) moves the bar to the right.

#include <juce_gui_basics/juce_gui_basics.h>

/** Paints only; changed only through its setters, which repaint on a real change.
    Threading: message thread only. */
class DelayMeter : public juce::Component
{
public:
    DelayMeter();
    ~DelayMeter() override;

    /** Draw the bar, the marker and the number; when inactive the meter shows "--". */
    void setActive (bool shouldBeActive);
    /** The delay shown, in milliseconds; repaints unless nearly equal to the old value. */
    void setValueMs (double newValueMs);

    bool isActive() const noexcept { return active; }
    double getValueMs() const noexcept { return valueMs; }
    double getRangeMs() const noexcept { return rangeMs; }

    void paint (juce::Graphics&) override;

    struct Geometry
    {
        juce::Rectangle<float> bar;    // translucent, from the centre to the value
        juce::Rectangle<float> marker; // 2 pixels wide, centred on the value
    };

    /** Bar and marker of an active meter of this size; full scale stops 3 pixels inside either
        end. A value that is not a number gives empty rectangles. */
    static Geometry geometry (float width, float height, double valueMs, double rangeMs);

    /** "+1.23 ms", "-10.00 ms" (the unclamped value) when active, "--" otherwise. */
    static juce::String valueText (double valueMs, bool active);

private:
    const double rangeMs = 20.0;
    double valueMs = 0.0;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayMeter)
};
