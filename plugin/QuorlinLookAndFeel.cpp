/*
 * Implements the window's look-and-feel. The constructor maps the widgets' colour ids onto the
 * palette once, and the three draw overrides paint flat rounded rectangles with 1-pixel outlines.
 * Geometry sits in the static helpers comboArrowCorners and linearSliderShapes, which compute
 * shapes from sizes alone. drawComboBox and drawLinearSlider then only pick colours and fill what
 * those helpers return. Outlines are stroked on the rectangle outlineBounds gives. A button is
 * shown as active when toggled or pressed, and a combo box when it or a child has keyboard focus.
 */
#include "QuorlinLookAndFeel.h"

#include "EditorPalette.h"

#include <algorithm>
#include <cmath>

using namespace EditorPalette;

QuorlinLookAndFeel::QuorlinLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, backgroundColour);
    setColour (juce::ComboBox::backgroundColourId, trackColour);
    setColour (juce::ComboBox::textColourId, textColour);
    setColour (juce::ComboBox::outlineColourId, borderColour);
    setColour (juce::ComboBox::arrowColourId, accentColour);
    setColour (juce::ComboBox::focusedOutlineColourId, accentColour);
    setColour (juce::PopupMenu::backgroundColourId, panelColour);
    setColour (juce::PopupMenu::textColourId, textColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accentColour.withAlpha (0.22f));
    setColour (juce::PopupMenu::highlightedTextColourId, textColour);
    setColour (juce::TextButton::buttonColourId, trackColour);
    setColour (juce::TextButton::buttonOnColourId, accentColour.withAlpha (0.18f));
    setColour (juce::TextButton::textColourOffId, textColour);
    setColour (juce::TextButton::textColourOnId, accentColour);
    setColour (juce::TextEditor::backgroundColourId, trackColour);
    setColour (juce::TextEditor::textColourId, textColour);
    setColour (juce::TextEditor::highlightColourId, accentColour.withAlpha (0.28f));
    setColour (juce::TextEditor::highlightedTextColourId, textColour);
    setColour (juce::TextEditor::outlineColourId, borderColour);
    setColour (juce::TextEditor::focusedOutlineColourId, accentColour);
    setColour (juce::CaretComponent::caretColourId, accentColour);
    setColour (juce::Slider::backgroundColourId, trackColour);
    setColour (juce::Slider::trackColourId, accentColour);
    setColour (juce::Slider::thumbColourId, textColour);
    setColour (juce::Slider::textBoxTextColourId, textColour);
    setColour (juce::Slider::textBoxBackgroundColourId, trackColour);
    setColour (juce::Slider::textBoxOutlineColourId, borderColour);
    setColour (juce::Label::textColourId, textColour);
    // Labels get a fully transparent outline, so no visible border is drawn around them.
    setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
}

QuorlinLookAndFeel::~QuorlinLookAndFeel() = default;

void QuorlinLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The colour argument is ignored, so the fill depends only on toggle and press state. The
    // outline turns to the accent colour on hover or while the button is on.
    const auto r = outlineBounds (button.getLocalBounds().toFloat());
    const bool on = button.getToggleState() || shouldDrawButtonAsDown;

    g.setColour (on ? accentColour.withAlpha (0.16f) : trackColour);
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (shouldDrawButtonAsHighlighted || on ? accentColour : borderColour);
    g.drawRoundedRectangle (r, 2.0f, 1.0f);
}

std::array<juce::Point<float>, 3> QuorlinLookAndFeel::comboArrowCorners (int width, int height)
{
    // The arrow always sits in the rightmost 18 pixels, whatever button area the framework proposes.
    const int zoneWidth = std::min (width, 18);
    const auto x0 = static_cast<float> (width - zoneWidth + 5);
    const auto arrowWidth = static_cast<float> (std::max (0, zoneWidth - 10));
    const auto arrowHeight = static_cast<float> (std::max (0, height - 16));

    return { juce::Point<float> { x0, 8.0f },
             juce::Point<float> { x0 + arrowWidth, 8.0f },
             juce::Point<float> { x0 + arrowWidth / 2.0f, 8.0f + arrowHeight } };
}

void QuorlinLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    // The bounds start at the origin and use only width and height. The button-area arguments are
    // ignored, and the arrow is placed by comboArrowCorners instead.
    const juce::Rectangle<float> bounds (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, 2.0f);

    // Passing true to hasKeyboardFocus also counts focus held by a child component.
    g.setColour (box.hasKeyboardFocus (true) ? accentColour : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (outlineBounds (bounds), 2.0f, 1.0f);

    const auto corners = comboArrowCorners (width, height);
    juce::Path arrow;
    arrow.addTriangle (corners[0], corners[1], corners[2]);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}

QuorlinLookAndFeel::LinearSliderShapes QuorlinLookAndFeel::linearSliderShapes (int x, int y, int width, int height,
                                                                              float valuePosition, bool rangeSpansZero)
{
    const auto fx = static_cast<float> (x);
    const auto fy = static_cast<float> (y);
    const auto fw = static_cast<float> (width);
    const auto fh = static_cast<float> (height);
    const float p = valuePosition;

    LinearSliderShapes shapes;

    // For example, a 200 x 20 area at the origin gives an inset of 7.6, so the track spans y 7.6
    // to 12.4, the middle 24 %. The fill starts at y 8.6 with a height of 2.8. A value position of
    // 50 puts the thumb from x 47 to 53 and from y 2 to 18.
    const float inset = 0.38f * fh;
    shapes.track = { fx, fy + inset, std::max (0.0f, fw), std::max (0.0f, fh - 2.0f * inset) };

    const float fillTop = shapes.track.getY() + 1.0f;
    const float fillHeight = std::max (0.0f, shapes.track.getHeight() - 2.0f);
    if (rangeSpansZero)
    {
        const float centre = fx + 0.5f * fw;
        shapes.valueFill = { std::min (p, centre), fillTop, std::abs (p - centre), fillHeight };
    }
    else
    {
        // The fill starts one pixel in from the left end and is at least 2 pixels wide, so a value
        // at the minimum still shows a sliver.
        shapes.valueFill = { fx + 1.0f, fillTop, std::max (p - (fx + 1.0f), 2.0f), fillHeight };
    }

    shapes.thumb = { p - 3.0f, fy + 2.0f, 6.0f, fh - 4.0f };
    return shapes;
}

void QuorlinLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float, float, juce::Slider::SliderStyle,
                                           juce::Slider& slider)
{
    // This holds for a range such as the -20..20 ms trim. A range that starts at exactly 0, like
    // the 0..100 % amount, fills from the left end instead.
    const bool rangeSpansZero = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    // The style and the minimum and maximum positions are ignored. Every slider drawn here gets
    // the same horizontal track, fill and thumb.
    const auto shapes = linearSliderShapes (x, y, width, height, sliderPos, rangeSpansZero);

    g.setColour (trackColour);
    g.fillRoundedRectangle (shapes.track, 2.0f);
    g.setColour (borderColour);
    g.drawRoundedRectangle (outlineBounds (shapes.track), 2.0f, 1.0f);

    g.setColour (accentColour);
    g.fillRoundedRectangle (shapes.valueFill, 1.5f);

    g.setColour (textColour);
    g.fillRoundedRectangle (shapes.thumb, 1.0f);
}
