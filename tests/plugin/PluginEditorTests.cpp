/*
 * Checks the editor built over a VeskarAudioProcessor: its opening size and resize limits, the
 * order and state of its children, each label's font and colour, the header controls and snapshots
 * at construction, the two-way link between parameters and controls, repeated opening and closing,
 * child bounds at three window sizes and the painted background and panels. Each test builds its
 * editor over the fixture's processor. VeskarEditorInspector reaches the editor's children and
 * panel rectangles by name, so every check reads the real widgets rather than copies.
 * GuiTestSupport supplies the pixel checks and the capture of framework assertions.
 */
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "EditorPalette.h"
#include "support/EditorInspector.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace EditorPalette;
using GuiTestSupport::pixelIs;

namespace
{

// Takes the value in the parameter's own units, converts it to the normalised 0..1 range and sets
// it as a host would, so the editor's controls learn of it through the same path as a host
// automation change.
void setParameter (VeskarAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Reads the raw, denormalised value, so a choice parameter reads back as its index (0, 1, 2) and
// the trim reads back in milliseconds.
float parameterValue (VeskarAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// A new processor for each test; it is a fixture member, so it outlives the editors that the test
// bodies create as locals.
class PluginEditorTest : public ::testing::Test
{
protected:
    VeskarAudioProcessor processor;
};

} // namespace

TEST_F (PluginEditorTest, createEditorReturnsTheWindowAtItsOpeningSizeWithItsResizeLimits)
{
    // createEditor returns the base editor type; the cast checks that the concrete editor comes
    // back.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (dynamic_cast<VeskarAudioProcessorEditor*> (editor.get()), nullptr);

    EXPECT_EQ (editor->getWidth(), 660);
    EXPECT_EQ (editor->getHeight(), 760);
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 560);
    EXPECT_EQ (constrainer->getMinimumHeight(), 680);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1100);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1100);

    // The host resizes through the constrainer: held within the limits.
    editor->setBoundsConstrained ({ 0, 0, 300, 2000 });
    // The requested 300 x 2000 is clamped to the minimum width 560 and the maximum height 1100,
    // keeping the origin.
    EXPECT_EQ (editor->getBounds(), (juce::Rectangle<int> (0, 0, 560, 1100)));
}

TEST_F (PluginEditorTest, addsEveryChildVisibleAndEnabledInOrderWithTheResizeCornerLast)
{
    VeskarAudioProcessorEditor editor (processor);
    // children() lists the named children in the order the editor adds them, so index i in the
    // list must match child index i in the editor.
    const auto children = VeskarEditorInspector { editor }.children();

    // The one extra child is the resize corner, which is not in the inspector's list.
    ASSERT_EQ (editor.getNumChildComponents(), static_cast<int> (children.size()) + 1);
    for (int i = 0; i < static_cast<int> (children.size()); ++i)
    {
        const auto& [name, component] = children[static_cast<std::size_t> (i)];
        EXPECT_EQ (editor.getChildComponent (i), component) << name << " at " << i;
        EXPECT_TRUE (component->isVisible()) << name;
        EXPECT_TRUE (component->isEnabled()) << name;
    }
    // The corner sits at the last index, children.size(), so it is drawn in front of every other
    // child.
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (editor.getChildComponent (static_cast<int> (children.size()))), nullptr);
}

TEST_F (PluginEditorTest, labelsTakeTheirFontsJustificationAndColours)
{
    VeskarAudioProcessorEditor editor (processor);
    const VeskarEditorInspector inspect { editor };

    // An empty colour means the label sets no text colour of its own and shows the
    // look-and-feel's.
    struct Case { const char* name; float height; float kerning; juce::Justification justification; std::optional<juce::Colour> colour; };
    const auto left = juce::Justification::centredLeft;
    const Case cases[] = {
        { "titleLabel", 22.0f, 0.22f, left, textColour },
        { "editionLabel", 13.0f, 0.0f, left, dimColour },
        { "versionLabel", 12.0f, 0.0f, left, dimColour },
        { "languageLabel", 11.0f, 0.12f, juce::Justification::centredRight, dimColour },
        { "analysisSectionLabel", 11.0f, 0.14f, left, dimColour },
        { "controlsSectionLabel", 11.0f, 0.14f, left, dimColour },
        { "modeLabel", 12.0f, 0.0f, left, dimColour },
        { "modeDescriptionLabel", 12.5f, 0.0f, left, textColour },
        { "routingLabel", 12.0f, 0.0f, left, dimColour },
        { "statusLabel", 12.5f, 0.0f, left, textColour },
        { "delayReadout", 12.0f, 0.0f, left, std::nullopt },
        { "polarityReadout", 12.0f, 0.0f, left, std::nullopt },
        { "confidenceReadout", 12.0f, 0.0f, left, std::nullopt },
        { "measuredDelayLabel", 12.0f, 0.0f, left, dimColour },
        { "corrLabel", 12.0f, 0.0f, left, dimColour },
        { "trimLabel", 12.0f, 0.0f, left, dimColour },
        { "polarityLabel", 12.0f, 0.0f, left, dimColour },
    };
    for (const auto& c : cases)
    {
        const auto& label = inspect.label (c.name);
        const auto font = label.getFont();
        // Exact float comparisons hold because the editor sets these heights and kerning factors
        // as literals, with no arithmetic in between.
        EXPECT_EQ (font.getHeight(), c.height) << c.name;
        EXPECT_EQ (font.getExtraKerningFactor(), c.kerning) << c.name;
        EXPECT_FALSE (font.isBold() || font.isItalic()) << c.name;
        EXPECT_EQ (label.getJustificationType(), c.justification) << c.name;
        // isColourSpecified tells a colour set on the label apart from one inherited from the
        // look-and-feel, which findColour alone cannot do.
        EXPECT_EQ (label.isColourSpecified (juce::Label::textColourId), c.colour.has_value()) << c.name;
        if (c.colour.has_value())
        {
            EXPECT_EQ (label.findColour (juce::Label::textColourId), *c.colour) << c.name;
        }
        else
        {
            // With no colour of its own, the label resolves textColourId through the
            // look-and-feel, which yields textColour.
            EXPECT_EQ (label.findColour (juce::Label::textColourId), textColour) << c.name << " (the look-and-feel's)";
        }
    }

    // The hint's font; its colour belongs to the hint's state.
    EXPECT_EQ (inspect.label ("workflowHintLabel").getFont().getHeight(), 11.0f);
}

TEST_F (PluginEditorTest, constructionSetsUpTheHeaderControlsAndSnapshots)
{
    VeskarAudioProcessorEditor editor (processor);
    const VeskarEditorInspector inspect { editor };

    EXPECT_EQ (inspect.label ("titleLabel").getText(), "QUORLIN");

    auto& languageBox = inspect.comboBox ("languageBox");
    ASSERT_EQ (languageBox.getNumItems(), 2);
    // The language name contains a non-ASCII character, so it is built from UTF-8 explicitly to
    // compare equal to the item text.
    EXPECT_EQ (languageBox.getItemText (0), juce::String::fromUTF8 ("Español"));
    // ComboBox item IDs start at 1, because ID 0 means nothing is selected; each ID is the choice
    // index plus one.
    EXPECT_EQ (languageBox.getItemId (0), 1);
    EXPECT_EQ (languageBox.getItemText (1), "English");
    EXPECT_EQ (languageBox.getItemId (1), 2);
    // At construction the language parameter is at its default, index 0, shown as ID 1.
    EXPECT_EQ (languageBox.getSelectedId(), 1);

    auto& slider = inspect.trimSlider();
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_TRUE (slider.isTextBoxEditable());
    EXPECT_EQ (slider.getTextBoxWidth(), 74);
    EXPECT_EQ (slider.getTextBoxHeight(), 22);
    EXPECT_EQ (slider.getTextValueSuffix(), " ms");
    EXPECT_EQ (slider.getMinimum(), -20.0);
    EXPECT_EQ (slider.getMaximum(), 20.0);
    EXPECT_EQ (slider.getValue(), 0.0);

    EXPECT_TRUE (inspect.correlationMeter().isVertical());
    EXPECT_FALSE (inspect.correlationMeter().isActive());
    EXPECT_FALSE (inspect.delayMeter().isActive());
    // Before any timer tick the analysis snapshots hold 4096 zeros each and the unprocessed scope
    // has no reference samples.
    EXPECT_EQ (inspect.snapshotReference(), std::vector<float> (4096, 0.0f));
    EXPECT_EQ (inspect.snapshotTarget(), std::vector<float> (4096, 0.0f));
    EXPECT_TRUE (inspect.unprocessedScope().getReferenceSamples().empty());
    // The editor owns its look-and-feel, and the trim slider draws through a QuorlinLookAndFeel.
    EXPECT_EQ (&editor.getLookAndFeel(), inspect.ownLookAndFeel());
    EXPECT_NE (dynamic_cast<QuorlinLookAndFeel*> (&inspect.trimSlider().getLookAndFeel()), nullptr);
}

TEST_F (PluginEditorTest, parametersMoveTheControlsAndTheControlsMoveTheParameters)
{
    VeskarAudioProcessorEditor editor (processor);
    const VeskarEditorInspector inspect { editor };
    auto& slider = inspect.trimSlider();
    auto& modeBox = inspect.comboBox ("modeBox");
    auto& polarityBox = inspect.comboBox ("polarityBox");
    auto& languageBox = inspect.comboBox ("languageBox");

    // Choice indices map to item IDs one higher: alignmentMode 1 shows as mode ID 2, polarityMode
    // 2 as polarity ID 3 and interfaceLanguage 1 as language ID 2.
    setParameter (processor, "delayOffsetMs", 5.25f);
    setParameter (processor, "alignmentMode", 1.0f);
    setParameter (processor, "polarityMode", 2.0f);
    setParameter (processor, "interfaceLanguage", 1.0f);
    // The controls follow the parameters with no message loop run between the calls.
    EXPECT_FLOAT_EQ (static_cast<float> (slider.getValue()), 5.25f);
    EXPECT_EQ (modeBox.getSelectedId(), 2);
    EXPECT_EQ (polarityBox.getSelectedId(), 3);
    EXPECT_EQ (languageBox.getSelectedId(), 2);

    // Synchronous notification makes each control write its parameter before the checks below,
    // since no message loop runs here.
    slider.setValue (-3.5, juce::sendNotificationSync);
    modeBox.setSelectedId (1, juce::sendNotificationSync);
    polarityBox.setSelectedId (2, juce::sendNotificationSync);
    languageBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameterValue (processor, "delayOffsetMs"), -3.5f);
    // Mode ID 1 writes back index 0 and polarity ID 2 writes back index 1, the reverse of the
    // mapping above.
    EXPECT_EQ (parameterValue (processor, "alignmentMode"), 0.0f);
    EXPECT_EQ (parameterValue (processor, "polarityMode"), 1.0f);
    EXPECT_EQ (parameterValue (processor, "interfaceLanguage"), 0.0f);
}

TEST_F (PluginEditorTest, opensAndClosesTwentyTimesLeavingTheProcessorAndNoAssertion)
{
    // Values away from their defaults, so the checks after the loop show whether opening and
    // closing the editor wrote anything back to the processor.
    setParameter (processor, "delayOffsetMs", 1.5f);
    setParameter (processor, "polarityMode", 1.0f);

    // A look-and-feel deleted while a widget still draws through it is reported by the
    // framework; a window that is never deleted, or leaves its look-and-feel behind, is a leak
    // that the sanitizer build reports when the program ends.
    const auto assertions = GuiTestSupport::frameworkAssertionsDuring ([this] {
        for (int i = 0; i < 20; ++i)
        {
            // Each editor is destroyed at the end of its iteration, before the next one is
            // created, so twenty open and close cycles run one after another.
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            // The width changes on each pass (700 to 719), so every editor lays out at a different
            // size before it closes.
            editor->setSize (700 + i, 800);
            // The timer never fires with no message loop running, so one refresh is called
            // directly before the editor is deleted.
            static_cast<VeskarAudioProcessorEditor&> (*editor).timerCallback();
        }
    });

    // An empty string means the framework reported no assertion during the twenty cycles.
    EXPECT_EQ (assertions, "");
    EXPECT_FLOAT_EQ (parameterValue (processor, "delayOffsetMs"), 1.5f);
    EXPECT_EQ (parameterValue (processor, "polarityMode"), 1.0f);
}

TEST_F (PluginEditorTest, resizedPlacesEveryChildAtTheThreeSizes)
{
    VeskarAudioProcessorEditor editor (processor);
    const VeskarEditorInspector inspect { editor };
    using R = juce::Rectangle<int>;

    // Expected bounds of each child at the minimum 560 x 680, the opening 660 x 760 and the
    // maximum 1100 x 1100.
    struct Row { const char* name; R smallest, opening, largest; };
    // At the opening size the analysis panel spans x 16 to 644 and its contents span x 26 to 634,
    // so modeBox, starting at 158, is 634 - 158 = 476 wide. The scope width 570 leaves a 6-pixel
    // gap before the 32-wide meter at 602, and processedScope starts at 178 + 198 + 4 = 380.
    const Row rows[] = {
        { "titleLabel", { 16, 12, 368, 24 }, { 16, 12, 468, 24 }, { 16, 12, 908, 24 } },
        { "editionLabel", { 16, 36, 368, 14 }, { 16, 36, 468, 14 }, { 16, 36, 908, 14 } },
        { "versionLabel", { 16, 50, 368, 14 }, { 16, 50, 468, 14 }, { 16, 50, 908, 14 } },
        { "languageLabel", { 384, 12, 160, 14 }, { 484, 12, 160, 14 }, { 924, 12, 160, 14 } },
        { "languageBox", { 384, 26, 160, 24 }, { 484, 26, 160, 24 }, { 924, 26, 160, 24 } },
        { "analysisPanelBounds", { 16, 72, 528, 500 }, { 16, 72, 628, 580 }, { 16, 72, 1068, 920 } },
        { "analysisSectionLabel", { 26, 78, 508, 14 }, { 26, 78, 608, 14 }, { 26, 78, 1048, 14 } },
        { "modeLabel", { 26, 92, 132, 24 }, { 26, 92, 132, 24 }, { 26, 92, 132, 24 } },
        { "modeBox", { 158, 92, 376, 24 }, { 158, 92, 476, 24 }, { 158, 92, 916, 24 } },
        { "modeDescriptionLabel", { 26, 120, 508, 18 }, { 26, 120, 608, 18 }, { 26, 120, 1048, 18 } },
        { "routingLabel", { 26, 138, 508, 16 }, { 26, 138, 608, 16 }, { 26, 138, 1048, 16 } },
        { "delayReadout", { 26, 158, 150, 16 }, { 26, 158, 150, 16 }, { 26, 158, 150, 16 } },
        { "polarityReadout", { 176, 158, 160, 16 }, { 176, 158, 160, 16 }, { 176, 158, 160, 16 } },
        { "confidenceReadout", { 336, 158, 198, 16 }, { 336, 158, 298, 16 }, { 336, 158, 738, 16 } },
        { "unprocessedScope", { 26, 178, 470, 158 }, { 26, 178, 570, 198 }, { 26, 178, 1010, 368 } },
        { "processedScope", { 26, 340, 470, 158 }, { 26, 380, 570, 198 }, { 26, 550, 1010, 368 } },
        { "corrLabel", { 502, 178, 32, 14 }, { 602, 178, 32, 14 }, { 1042, 178, 32, 14 } },
        { "correlationMeter", { 502, 192, 32, 306 }, { 602, 192, 32, 386 }, { 1042, 192, 32, 726 } },
        { "statusLabel", { 26, 502, 508, 20 }, { 26, 582, 608, 20 }, { 26, 922, 1048, 20 } },
        { "workflowHintLabel", { 26, 524, 508, 16 }, { 26, 604, 608, 16 }, { 26, 944, 1048, 16 } },
        { "measuredDelayLabel", { 26, 544, 132, 22 }, { 26, 624, 132, 22 }, { 26, 964, 132, 22 } },
        { "delayMeter", { 158, 546, 376, 18 }, { 158, 626, 476, 18 }, { 158, 966, 916, 18 } },
        { "controlsPanelBounds", { 16, 580, 528, 88 }, { 16, 660, 628, 88 }, { 16, 1000, 1068, 88 } },
        { "controlsSectionLabel", { 26, 586, 508, 14 }, { 26, 666, 608, 14 }, { 26, 1006, 1048, 14 } },
        { "trimLabel", { 26, 600, 132, 26 }, { 26, 680, 132, 26 }, { 26, 1020, 132, 26 } },
        { "trimSlider", { 158, 600, 376, 26 }, { 158, 680, 476, 26 }, { 158, 1020, 916, 26 } },
        { "polarityLabel", { 26, 630, 132, 24 }, { 26, 710, 132, 24 }, { 26, 1050, 132, 24 } },
        { "polarityBox", { 158, 630, 220, 24 }, { 158, 710, 220, 24 }, { 158, 1050, 220, 24 } },
    };

    // The two panels are painted rectangles rather than child components, so their bounds come
    // from dedicated accessors; every other name is looked up as a child.
    const auto boundsOf = [&] (const juce::String& name) {
        if (name == "analysisPanelBounds")
            return inspect.analysisPanelBounds();
        if (name == "controlsPanelBounds")
            return inspect.controlsPanelBounds();
        return inspect.child (name.toRawUTF8()).getBounds();
    };

    // The member pointer selects which column of Row this size is compared against.
    struct Size { int width, height; R Row::*expected; };
    for (const auto& size : { Size { 560, 680, &Row::smallest }, Size { 660, 760, &Row::opening }, Size { 1100, 1100, &Row::largest } })
    {
        // setSize calls resized at once, so the bounds can be read straight after.
        editor.setSize (size.width, size.height);
        for (const auto& row : rows)
            EXPECT_EQ (boundsOf (row.name), row.*size.expected) << row.name << " at " << size.width << " x " << size.height;
    }
}

TEST_F (PluginEditorTest, paintsTheBackgroundAndBothPanelsAtTheThreeSizes)
{
    VeskarAudioProcessorEditor editor (processor);
    const VeskarEditorInspector inspect { editor };

    for (const auto& [width, height] : { std::pair { 560, 680 }, std::pair { 660, 760 }, std::pair { 1100, 1100 } })
    {
        editor.setSize (width, height);
        // The snapshot renders the editor and all its children into one image, so each pixel shows
        // what is finally drawn.
        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
        const auto analysis = inspect.analysisPanelBounds();
        const auto controls = inspect.controlsPanelBounds();
        // One row through the middle of the analysis panel, used for the checks of the left and
        // right edges.
        const int y = analysis.getCentreY();

        EXPECT_TRUE (pixelIs (picture, 5, 5, backgroundColour)) << width;
        // x 8 lies left of both panels, which start at x 16, so it shows the background.
        EXPECT_TRUE (pixelIs (picture, 8, y, backgroundColour)) << width;
        // The analysis panel ends 8 pixels above the controls panel at each size (652 and 660 at
        // the opening size), so 4 below its bottom falls in that gap.
        EXPECT_TRUE (pixelIs (picture, width / 2, analysis.getBottom() + 4, backgroundColour)) << width; // the gap
        // The outline occupies the panel's outermost pixel columns, and 5 pixels in is the panel
        // fill.
        EXPECT_TRUE (pixelIs (picture, analysis.getX(), y, borderColour)) << width;
        EXPECT_TRUE (pixelIs (picture, analysis.getRight() - 1, y, borderColour)) << width;
        EXPECT_TRUE (pixelIs (picture, analysis.getX() + 5, y, panelColour)) << width;
        EXPECT_TRUE (pixelIs (picture, controls.getX(), controls.getCentreY(), borderColour)) << width;
        EXPECT_TRUE (pixelIs (picture, controls.getX() + 5, controls.getCentreY(), panelColour)) << width;
        EXPECT_TRUE (pixelIs (picture, controls.getCentreX(), controls.getBottom() - 1, borderColour)) << width;
        EXPECT_TRUE (pixelIs (picture, controls.getRight() - 5, controls.getBottom() - 5, panelColour)) << width;

        // The scopes' and meters' recessed tracks, inside their outlines.
        const auto scope = inspect.unprocessedScope().getBounds();
        // 4 pixels inside the scope's left edge, 40 down, is inside its outline and shows the
        // recessed track.
        EXPECT_TRUE (pixelIs (picture, scope.getX() + 4, scope.getY() + 40, trackColour)) << width;
        const auto meter = inspect.correlationMeter().getBounds();
        EXPECT_TRUE (pixelIs (picture, meter.getCentreX(), meter.getCentreY(), trackColour)) << width;
        EXPECT_TRUE (pixelIs (picture, meter.getX(), meter.getCentreY(), borderColour)) << width;
    }
}
