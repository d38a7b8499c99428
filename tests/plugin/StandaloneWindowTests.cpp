// The built standalone application used through its window as a person uses it: the pointer and
// the keyboard of the test's virtual display, driven with xdotool.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "support/EditorInspector.h"
#include "support/JuceTestEnvironment.h"
#include "support/RunningApplication.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using TestSupport::RunningApplication;

/** What xdotool printed, or nothing when it failed. */
juce::String xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    if (! process.start (command))
        return {};
    const auto output = process.readAllProcessOutput();
    return process.getExitCode() == 0 ? output : juce::String();
}

/** The application's window once it shows, waited for up to 20 seconds while the application
    runs. */
juce::String applicationWindow (RunningApplication& application)
{
    for (int waited = 0; waited < 20000 && application.howItEnded().empty(); waited += 200)
    {
        const auto found = xdotool ({ "search", "--onlyvisible", "--name", "^Quorlin Tessary$" }).trim();
        if (found.isNotEmpty())
            return juce::StringArray::fromLines (found)[0];
        juce::Thread::sleep (200);
    }
    return {};
}

/** The window's size, and the width of the border around it: it holds the plug-in's window at
    its opening size (660 pixels wide) between equal side borders. */
struct WindowGeometry { int width, height, border; };

/** Read until two reads a fifth of a second apart agree, for up to five seconds: the window
    may still be taking its size. */
WindowGeometry windowGeometry (const juce::String& window)
{
    juce::String previous, read;
    for (int waited = 0; waited < 5000 && (read.isEmpty() || read != previous); waited += 200)
    {
        previous = read;
        juce::Thread::sleep (200);
        read = xdotool ({ "getwindowgeometry", "--shell", window });
    }
    juce::StringPairArray values;
    for (const auto& line : juce::StringArray::fromLines (read))
        values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    const int width = values["WIDTH"].getIntValue();
    return { width, values["HEIGHT"].getIntValue(), (width - 660) / 2 };
}

/** Where, in the application's window, the trim's text box is: the window holds the plug-in's
    window at its opening size, at the bottom, between equal side borders. */
juce::Point<int> trimBoxInWindow (const juce::String& window)
{
    VeskarAudioProcessor processor;
    VeskarAudioProcessorEditor editor (processor);
    const auto& slider = VeskarEditorInspector { editor }.trimSlider();
    juce::Rectangle<int> box;
    for (auto* child : slider.getChildren())
        if (dynamic_cast<juce::Label*> (child) != nullptr)
            box = child->getBounds() + slider.getPosition();

    const auto geometry = windowGeometry (window);
    return box.getCentre() + juce::Point<int> (geometry.border, geometry.height - geometry.border - editor.getHeight());
}

/** Clicks into the trim's text box, types the text and presses Return. */
void typeIntoTrimBox (const juce::String& window, const juce::String& text)
{
    const auto box = trimBoxInWindow (window);
    xdotool ({ "mousemove", "--window", window, juce::String (box.x), juce::String (box.y), "click", "1" });
    xdotool ({ "type", "--window", window, text });
    xdotool ({ "key", "--window", window, "Return" });
}

/** The framework's own title bar (the test's display has no window manager) has its close
    button at the right. */
void clickTheCloseButton (const juce::String& window)
{
    const auto geometry = windowGeometry (window);
    xdotool ({ "mousemove", "--window", window, juce::String (geometry.width - geometry.border - 17),
               juce::String (geometry.border + 13), "click", "1" });
}

/** The trim in the plug-in state the application saved in its settings file. */
float savedTrim (const juce::File& home)
{
    const juce::PropertiesFile settings (home.getChildFile (".config/Quorlin Tessary.settings"), {});
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (settings.getValue ("filterState")) || state.isEmpty())
        return std::nanf ("");
    VeskarAudioProcessor processor;
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    return processor.parameters.getRawParameterValue (ParameterIds::delayOffsetMs)->load();
}
} // namespace

TEST (StandaloneWindow, typingNanIntoTheTrimBoxLeavesTheTrimTheApplicationIdleAndItsSavedStateANumber)
{
    const TestSupport::ScratchFolder home;
    const auto log = [&] { return home.folder.getChildFile ("application.log").loadFileAsString(); };
    {
        RunningApplication application (VESKAR_STANDALONE_BINARY, home.folder);
        ASSERT_TRUE (application.started());
        const auto window = applicationWindow (application);
        ASSERT_TRUE (window.isNotEmpty()) << "no window; is xdotool installed? " << log();
        typeIntoTrimBox (window, "7.5");
        juce::Thread::sleep (500);
        typeIntoTrimBox (window, "nan");
        juce::Thread::sleep (1000);

        EXPECT_LT (application.processorSecondsInOneSecond(), 0.5) << "processor seconds used in one second";
        application.interrupt();
        ASSERT_EQ (application.waitUntilEnded (20000), "exited with 0") << "after SIGINT " << log();
    }
    EXPECT_EQ (savedTrim (home.folder), 7.5f) << "the typed 7.5 ms, kept through the typed \"nan\"";

    RunningApplication again (VESKAR_STANDALONE_BINARY, home.folder);
    ASSERT_TRUE (again.started());
    const auto window = applicationWindow (again);
    ASSERT_TRUE (window.isNotEmpty()) << log();
    juce::Thread::sleep (1000);
    EXPECT_LT (again.processorSecondsInOneSecond(), 0.5) << "processor seconds used in one second, started again";
    typeIntoTrimBox (window, "-nan");
    juce::Thread::sleep (1000);
    EXPECT_LT (again.processorSecondsInOneSecond(), 0.5) << "processor seconds used in one second, started again";

    clickTheCloseButton (window);
    EXPECT_EQ (again.waitUntilEnded (20000), "exited with 0") << "after the close button " << log();
    EXPECT_EQ (savedTrim (home.folder), 7.5f);
}
