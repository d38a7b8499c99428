// The window in a native window on a display, as a host shows it: keyboard focus exists only
// there. The test run gives these tests a virtual display of their own.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "EditorPalette.h"
#include "QuorlinLookAndFeel.h"
#include "support/EditorInspector.h"
#include "support/GuiTestSupport.h"
#include "support/XErrorHandling.h"

#include <gtest/gtest.h>

#include <memory>

using namespace EditorPalette;
using GuiTestSupport::pixelIs;

namespace
{

/** Lets the window system map the window and deliver its focus events. */
void letTheWindowSystemCatchUp()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

void showInANativeWindow (juce::Component& component)
{
    component.setTopLeftPosition (0, 0);
    component.addToDesktop (0);
    component.setVisible (true);
    letTheWindowSystemCatchUp();
}

void giveKeyboardFocus (juce::Component& component)
{
    component.grabKeyboardFocus();
    letTheWindowSystemCatchUp();
}

/** Whether the outline at the middle of a box's left edge, in its parent's picture, is the colour. */
::testing::AssertionResult outlineIs (const juce::Image& parentPicture, const juce::Component& box, juce::Colour colour)
{
    const auto bounds = box.getBoundsInParent();
    return pixelIs (parentPicture, bounds.getX(), bounds.getCentreY(), colour);
}

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::carryOnAfterXErrors();
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
            << "no display: run under xvfb-run";
    }

    VeskarAudioProcessor processor;
};

} // namespace

TEST_F (EditorWindow, theComboBoxHoldingTheKeyboardFocusIsOutlinedInTheAccentColour)
{
    VeskarAudioProcessorEditor editor (processor);
    showInANativeWindow (editor);
    const VeskarEditorInspector inspect { editor };
    auto& languageBox = inspect.comboBox ("languageBox");
    auto& modeBox = inspect.comboBox ("modeBox");

    giveKeyboardFocus (languageBox);
    ASSERT_TRUE (languageBox.hasKeyboardFocus (false));
    auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_TRUE (outlineIs (picture, languageBox, accentColour));
    EXPECT_TRUE (outlineIs (picture, modeBox, borderColour));

    giveKeyboardFocus (modeBox);
    ASSERT_TRUE (modeBox.hasKeyboardFocus (false));
    picture = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_TRUE (outlineIs (picture, languageBox, borderColour));
    EXPECT_TRUE (outlineIs (picture, modeBox, accentColour));
}

TEST_F (EditorWindow, aComboBoxWhoseTextEditorHoldsTheFocusIsOutlinedInTheAccentColour)
{
    QuorlinLookAndFeel lookAndFeel; // outlives the box, which leaves the desktop as it goes
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setEditableText (true);
    box.setSize (120, 24);
    showInANativeWindow (box);

    box.showEditor();
    letTheWindowSystemCatchUp();
    ASSERT_FALSE (box.hasKeyboardFocus (false));
    ASSERT_TRUE (box.hasKeyboardFocus (true)) << "the box's own text editor has the focus";

    const auto picture = box.createComponentSnapshot (box.getLocalBounds());
    EXPECT_TRUE (pixelIs (picture, 0, 12, accentColour));
    EXPECT_TRUE (pixelIs (picture, 110, 23, accentColour));
}

TEST_F (EditorWindow, opensAndClosesTwentyTimesInANativeWindowWithNoAssertion)
{
    const auto assertions = GuiTestSupport::frameworkAssertionsDuring ([this] {
        for (int i = 0; i < 20; ++i)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            showInANativeWindow (*editor);
            giveKeyboardFocus (VeskarEditorInspector { static_cast<VeskarAudioProcessorEditor&> (*editor) }.comboBox ("polarityBox"));
        }
    });

    EXPECT_EQ (assertions, "");
}
