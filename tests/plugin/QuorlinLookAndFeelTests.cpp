/*
 * Checks QuorlinLookAndFeel against the EditorPalette colours. It covers the colour ids it sets,
 * the palette's own values, the geometry its static helpers compute for combo arrows and linear
 * sliders, and the pixels its draw methods leave. The geometry is tested through comboArrowCorners
 * and linearSliderShapes without drawing. The drawing tests then render onto an opaque black image
 * and read back, with pixelIs, a few pixels that those shapes place inside or just outside each
 * part.
 */
#include "QuorlinLookAndFeel.h"

#include "EditorPalette.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace EditorPalette;
using GuiTestSupport::pixelIs;

namespace
{

// The image is opaque black, so any pixel a draw call leaves alone reads as black. A translucent
// fill can then be predicted by compositing it over black.
juce::Image blankImage (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (juce::Colours::black);
    return image;
}

} // namespace

TEST (QuorlinLookAndFeel, mapsEveryColourIdOfItsTableOntoThePalette)
{
    QuorlinLookAndFeel lookAndFeel;

    // Each case gives a colour id, the ARGB value findColour must return and a label for the
    // failure message. The highlight entries carry alpha bytes below FF, and the label outline is
    // fully transparent.
    struct Case { int id; juce::uint32 argb; const char* name; };
    const Case cases[] = {
        { juce::ResizableWindow::backgroundColourId, 0xFF12151C, "window background" },
        { juce::ComboBox::backgroundColourId, 0xFF0E1116, "combo background" },
        { juce::ComboBox::textColourId, 0xFFE8EDF2, "combo text" },
        { juce::ComboBox::outlineColourId, 0xFF3A4552, "combo outline" },
        { juce::ComboBox::arrowColourId, 0xFF5EC8F0, "combo arrow" },
        { juce::ComboBox::focusedOutlineColourId, 0xFF5EC8F0, "combo focused outline" },
        { juce::PopupMenu::backgroundColourId, 0xFF1A1E26, "menu background" },
        { juce::PopupMenu::textColourId, 0xFFE8EDF2, "menu text" },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x385EC8F0, "menu highlight" },
        { juce::PopupMenu::highlightedTextColourId, 0xFFE8EDF2, "menu highlighted text" },
        { juce::TextButton::buttonColourId, 0xFF0E1116, "button" },
        { juce::TextButton::buttonOnColourId, 0x2E5EC8F0, "button on" },
        { juce::TextButton::textColourOffId, 0xFFE8EDF2, "button text off" },
        { juce::TextButton::textColourOnId, 0xFF5EC8F0, "button text on" },
        { juce::TextEditor::backgroundColourId, 0xFF0E1116, "editor background" },
        { juce::TextEditor::textColourId, 0xFFE8EDF2, "editor text" },
        { juce::TextEditor::highlightColourId, 0x475EC8F0, "editor highlight" },
        { juce::TextEditor::highlightedTextColourId, 0xFFE8EDF2, "editor highlighted text" },
        { juce::TextEditor::outlineColourId, 0xFF3A4552, "editor outline" },
        { juce::TextEditor::focusedOutlineColourId, 0xFF5EC8F0, "editor focused outline" },
        { juce::CaretComponent::caretColourId, 0xFF5EC8F0, "caret" },
        { juce::Slider::backgroundColourId, 0xFF0E1116, "slider background" },
        { juce::Slider::trackColourId, 0xFF5EC8F0, "slider track" },
        { juce::Slider::thumbColourId, 0xFFE8EDF2, "slider thumb" },
        { juce::Slider::textBoxTextColourId, 0xFFE8EDF2, "slider text box text" },
        { juce::Slider::textBoxBackgroundColourId, 0xFF0E1116, "slider text box background" },
        { juce::Slider::textBoxOutlineColourId, 0xFF3A4552, "slider text box outline" },
        { juce::Label::textColourId, 0xFFE8EDF2, "label text" },
        { juce::Label::outlineColourId, 0x00000000, "label outline" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb) << c.name;
}

TEST (QuorlinLookAndFeel, paletteHoldsElevenOpaqueColours)
{
    // Each palette colour is paired with its exact ARGB value. Every alpha byte is FF, which is
    // what makes all eleven opaque.
    const std::pair<juce::Colour, juce::uint32> palette[] = {
        { backgroundColour, 0xFF12151C }, { panelColour, 0xFF1A1E26 }, { trackColour, 0xFF0E1116 },
        { textColour, 0xFFE8EDF2 },       { dimColour, 0xFF8A94A0 },   { accentColour, 0xFF5EC8F0 },
        { borderColour, 0xFF3A4552 },     { meterGreen, 0xFF5FC27E },  { meterAmber, 0xFFD8A04F },
        { meterRed, 0xFFD8574F },         { lavColour, 0xFF7DFFB0 },
    };
    for (const auto& [colour, argb] : palette)
        EXPECT_EQ (colour.getARGB(), argb);
}

TEST (QuorlinLookAndFeel, comboArrowSitsInTheRightmostEighteenPixels)
{
    struct Case { int width, height; juce::Point<float> left, right, tip; };
    // In the expected corners, the arrow runs from 13 to 5 px inside the right edge but never
    // starts left of x 5, and from y 8 down to 8 px above the bottom. At 15 wide the left corner
    // stays at 5 and the right moves to 10, so the tip is at 7.5. At 10 wide or 16 high those
    // spans collapse to a point.
    const Case cases[] = {
        { 100, 24, { 87, 8 }, { 95, 8 }, { 91, 16 } },  // 8 x 8, 13 to 5 px from the right edge
        { 18, 30, { 5, 8 }, { 13, 8 }, { 9, 22 } },
        { 15, 24, { 5, 8 }, { 10, 8 }, { 7.5f, 16 } }, // narrower zone, narrower arrow
        { 100, 16, { 87, 8 }, { 95, 8 }, { 91, 8 } },   // 16 high or less: no height
        { 10, 24, { 5, 8 }, { 5, 8 }, { 5, 16 } },      // 10 wide or less: no width
    };
    for (const auto& c : cases)
    {
        // The returned array holds the left corner, the right corner and the tip, in that order.
        const auto corners = QuorlinLookAndFeel::comboArrowCorners (c.width, c.height);
        EXPECT_EQ (corners[0], c.left) << c.width << " x " << c.height;
        EXPECT_EQ (corners[1], c.right) << c.width << " x " << c.height;
        EXPECT_EQ (corners[2], c.tip) << c.width << " x " << c.height;
    }
}

TEST (QuorlinLookAndFeel, drawsAComboBoxAsAFlatOutlinedBoxWithAnAccentArrow)
{
    QuorlinLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (0, 0, 100, 24);

    auto image = blankImage (100, 24);
    {
        juce::Graphics g (image);
        // The arguments are width 100, height 24, not pressed, then a button area at x 76 that is
        // 24 by 24. For that size the arrow spans x 87 to 95 and y 8 to 16, and the pixels below
        // sit inside it or just past each side.
        lookAndFeel.drawComboBox (g, 100, 24, false, 76, 0, 24, 24, box);
    }

    EXPECT_TRUE (pixelIs (image, 91, 9, accentColour));   // inside the arrow, near its top centre
    EXPECT_TRUE (pixelIs (image, 84, 12, trackColour));   // left of the arrow
    EXPECT_TRUE (pixelIs (image, 97, 12, trackColour));   // right of the arrow
    EXPECT_TRUE (pixelIs (image, 91, 18, trackColour));   // below its tip
    EXPECT_TRUE (pixelIs (image, 0, 12, borderColour));   // outline on whole pixels
    EXPECT_TRUE (pixelIs (image, 50, 23, borderColour));
    box.setLookAndFeel (nullptr);
}

TEST (QuorlinLookAndFeel, sliderShapesFollowTheValuePosition)
{
    using Shapes = QuorlinLookAndFeel::LinearSliderShapes;
    struct Case { float position; bool spansZero; juce::Rectangle<float> fill; };
    // With a height of 26 the track starts 0.38 × 26 = 9.88 px down. That leaves the middle 24 %,
    // about 6.24 px. The fill sits 1 px inside it: top 10.88, height 26 − 19.76 − 2 = 4.24.
    const float trackTop = 0.38f * 26.0f;
    const float fillTop = trackTop + 1.0f;
    const float fillHeight = 26.0f - 2.0f * trackTop - 2.0f;
    // When the range spans zero, the fill runs between the centre (x 100 of 200) and the position.
    // Otherwise it runs from x 1 to the position, and it is never narrower than 2 px.
    const Case cases[] = {
        { 150.0f, true, { 100.0f, fillTop, 50.0f, fillHeight } },  // grows right of the centre
        { 40.0f, true, { 40.0f, fillTop, 60.0f, fillHeight } },    // and left of it
        { 100.0f, true, { 100.0f, fillTop, 0.0f, fillHeight } },   // no width at the centre
        { 150.0f, false, { 1.0f, fillTop, 149.0f, fillHeight } },  // from the left end
        { 1.5f, false, { 1.0f, fillTop, 2.0f, fillHeight } },      // never narrower than 2 px
    };
    for (const auto& c : cases)
    {
        const Shapes shapes = QuorlinLookAndFeel::linearSliderShapes (0, 0, 200, 26, c.position, c.spansZero);
        EXPECT_EQ (shapes.valueFill, c.fill) << c.position << (c.spansZero ? " spanning zero" : "");
        EXPECT_EQ (shapes.track, (juce::Rectangle<float> (0.0f, trackTop, 200.0f, 26.0f - 2.0f * trackTop)));
        // The thumb is 6 px wide, centred on the position, and stops 2 px short of the top and the
        // bottom.
        EXPECT_EQ (shapes.thumb, (juce::Rectangle<float> (c.position - 3.0f, 2.0f, 6.0f, 22.0f)));
    }

    // For x 10 and width 100 the centre is 60. A position of 30 fills 30 to 60, and the thumb
    // starts at y 5 + 2 = 7 with height 20 − 4 = 16.
    const auto offset = QuorlinLookAndFeel::linearSliderShapes (10, 5, 100, 20, 30.0f, true);
    EXPECT_EQ (offset.valueFill.getX(), 30.0f);
    EXPECT_EQ (offset.valueFill.getRight(), 60.0f); // centre at x + w / 2
    EXPECT_EQ (offset.thumb, (juce::Rectangle<float> (27.0f, 7.0f, 6.0f, 16.0f)));
}

TEST (QuorlinLookAndFeel, drawsTheTrimSliderFillFromTheCentreAndAThinThumb)
{
    QuorlinLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // The range −20 to 20 contains zero, so the fill grows from the centre rather than from the
    // left end.
    slider.setRange (-20.0, 20.0);

    auto image = blankImage (200, 26);
    {
        juce::Graphics g (image);
        // The position is 150, so the thumb covers x 147 to 153 and the fill covers x 100 to 150.
        // The track covers y 9.88 to 16.12.
        lookAndFeel.drawLinearSlider (g, 0, 0, 200, 26, 150.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    }

    EXPECT_TRUE (pixelIs (image, 125, 13, accentColour)); // value fill between centre and value
    EXPECT_TRUE (pixelIs (image, 60, 13, trackColour));   // nothing left of the centre
    EXPECT_TRUE (pixelIs (image, 175, 13, trackColour));  // nothing right of the value
    EXPECT_TRUE (pixelIs (image, 150, 4, textColour));    // the thumb reaches above the track
    EXPECT_TRUE (pixelIs (image, 150, 21, textColour));   // and below it
    EXPECT_TRUE (pixelIs (image, 145, 4, juce::Colours::black)); // 6 px wide only
    EXPECT_TRUE (pixelIs (image, 150, 0, juce::Colours::black)); // 2 px short of the top
    EXPECT_TRUE (pixelIs (image, 60, 4, juce::Colours::black));  // the track is the middle 24 %
}

TEST (QuorlinLookAndFeel, buttonBackgroundShowsToggleAndHighlight)
{
    QuorlinLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setBounds (0, 0, 80, 24);

    struct Case { bool toggled, highlighted, down; juce::Colour fill, outline; };
    // The on state is expected as accent at 16 % alpha composited over the black image, which is
    // how a translucent fill lands on it.
    const auto onFill = GuiTestSupport::over (accentColour.withAlpha (0.16f), juce::Colours::black);
    // Toggled or pressed switches both the fill and the outline to the on colours. Highlighted
    // alone only turns the outline to accent.
    const Case cases[] = {
        { false, false, false, trackColour, borderColour },
        { false, true, false, trackColour, accentColour },
        { true, false, false, onFill, accentColour },
        { false, false, true, onFill, accentColour },
    };
    for (const auto& c : cases)
    {
        button.setToggleState (c.toggled, juce::dontSendNotification);
        auto image = blankImage (80, 24);
        {
            juce::Graphics g (image);
            // The red passed as the background colour appears in no expected pixel, so the colours
            // come from the palette alone.
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down);
        }
        // The centre pixel checks the fill, and the left edge and bottom row check the outline.
        EXPECT_TRUE (pixelIs (image, 40, 12, c.fill)) << c.toggled << c.highlighted << c.down;
        EXPECT_TRUE (pixelIs (image, 0, 12, c.outline)) << c.toggled << c.highlighted << c.down;
        EXPECT_TRUE (pixelIs (image, 40, 23, c.outline)) << c.toggled << c.highlighted << c.down;
    }
}
