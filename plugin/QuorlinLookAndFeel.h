#pragma once

// The window's look-and-feel: the framework's colour ids mapped onto the palette, and flat,
// thin-outlined button backgrounds, combo boxes and linear sliders with small rounded corners.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** One instance per editor, installed on the editor so that every child draws through it.
    Threading: message thread only (construction, destruction and every drawing call). */
class QuorlinLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Sets the 29 colour ids of the window's widgets to the palette. Allocates (colour table). */
    QuorlinLookAndFeel();
    ~QuorlinLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    /** The combo box's down-pointing arrow in the rightmost 18 pixels of a box of this size:
        top-left, top-right and bottom corners. */
    static std::array<juce::Point<float>, 3> comboArrowCorners (int width, int height);

    struct LinearSliderShapes
    {
        juce::Rectangle<float> track;     // middle 24 % of the height
        juce::Rectangle<float> valueFill; // from the track's centre (range spanning zero) or left end
        juce::Rectangle<float> thumb;     // 6-pixel bar centred on the value
    };

    /** Where a linear slider's parts go for the slider area (x, y, width, height) and the value's
        pixel position; rangeSpansZero when the range's minimum is below 0 and its maximum above. */
    static LinearSliderShapes linearSliderShapes (int x, int y, int width, int height,
                                                  float valuePosition, bool rangeSpansZero);
};
