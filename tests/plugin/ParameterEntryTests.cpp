// Values that reach the parameters from outside: text typed into the window's trim box or a
// host's text entry, and values a host sets. Each must leave the parameter a finite number the
// user meant, and the window's controls quiet once they have taken it.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "DisplayText.h"
#include "support/EditorInspector.h"
#include "support/FreezeWatchdog.h"
#include "support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** Counts the updates a control's value object delivers to its listeners. */
struct ValueUpdates : juce::Value::Listener
{
    explicit ValueUpdates (juce::Value& v) : value (v) { value.addListener (this); }
    ~ValueUpdates() override { value.removeListener (this); }
    void valueChanged (juce::Value&) override { ++count; }

    juce::Value& value;
    int count = 0;
};

juce::Label& valueBox (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    throw std::logic_error ("the slider has no text box");
}

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

float rawValue (VeskarAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

void setRawValue (VeskarAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The updates the trim slider still delivers after the message thread had time to take a
    change: none once the value has settled. */
int updatesAfterSettling (juce::Slider& slider)
{
    runMessageLoop (50);
    ValueUpdates updates (slider.getValueObject());
    runMessageLoop (250);
    return updates.count;
}
} // namespace

TEST (TypedTrim, setsTheNumberMeantOrLeavesTheTrimAsItWasThroughTheBoxAndTheHostsTextEntry)
{
    constexpr float setTrim = 5.0f;
    struct Case { const char* typed; float expectedMs; };
    const Case cases[] = {
        { "nan", setTrim },       { "-nan", setTrim },   { " NaN ms", setTrim }, { "abc", setTrim },
        { "-1e999", setTrim },    { "", setTrim },       { "1.5.2", setTrim },   { "0x10", setTrim },
        { "2,5", 2.5f },          { "7.5ms", 7.5f },     { "-3 ms", -3.0f },     { "+1.25", 1.25f },
        { "3.333", 3.33f },       { "50", 20.0f },
    };
    for (const auto& c : cases)
    {
        const TestSupport::FreezeWatchdog watchdog (std::string ("typing \"") + c.typed + "\"");
        VeskarAudioProcessor processor;
        VeskarAudioProcessorEditor editor (processor);
        auto& slider = VeskarEditorInspector { editor }.trimSlider();
        setRawValue (processor, ParameterIds::delayOffsetMs, setTrim);
        runMessageLoop (20);

        valueBox (slider).setText (c.typed, juce::sendNotificationSync);

        EXPECT_EQ (updatesAfterSettling (slider), 0) << '"' << c.typed << '"';
        EXPECT_NEAR (rawValue (processor, ParameterIds::delayOffsetMs), c.expectedMs, 1e-5f) << '"' << c.typed << '"';
        EXPECT_EQ (valueBox (slider).getText(), DisplayText::fixedDecimals (c.expectedMs, 2) + " ms") << '"' << c.typed << '"';

        // A host's text entry reads the same text the same way.
        setRawValue (processor, ParameterIds::delayOffsetMs, setTrim);
        const auto* trim = processor.parameters.getParameter (ParameterIds::delayOffsetMs);
        EXPECT_NEAR (trim->convertFrom0to1 (trim->getValueForText (c.typed)), c.expectedMs, 1e-5f) << '"' << c.typed << '"';
    }
}

TEST (TypedChoice, aHostsTextEntryTakesAChoiceByItsNameAndLeavesItAsItWasOtherwise)
{
    VeskarAudioProcessor processor;
    auto* polarity = processor.parameters.getParameter (ParameterIds::polarityMode);
    setRawValue (processor, ParameterIds::polarityMode, 2.0f);
    for (const auto* typed : { "nan", "abc", "", "1" })
        EXPECT_EQ (polarity->convertFrom0to1 (polarity->getValueForText (typed)), 2.0f) << '"' << typed << '"';
    EXPECT_EQ (polarity->convertFrom0to1 (polarity->getValueForText ("Normal")), 1.0f);
    EXPECT_EQ (polarity->convertFrom0to1 (polarity->getValueForText (" normal ")), 1.0f);
}

TEST (HostValue, aNonFiniteValueLeavesEachParameterANumberAndTheWindowIdle)
{
    // A NaN sets the default, the value the processor reads in place of one; an infinity is held
    // at the nearer end of the range. The VST3 client hands a host's normalised value over as it
    // came, the LV2 client a control port's value through the parameter's range.
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    enum class Door { normalised, plain };
    struct Case { const char* id; float before; Door door; float value; float expected; };
    const Case cases[] = {
        { ParameterIds::delayOffsetMs, 5.0f, Door::normalised, nan, 0.0f },
        { ParameterIds::delayOffsetMs, 5.0f, Door::normalised, -nan, 0.0f },
        { ParameterIds::delayOffsetMs, 5.0f, Door::plain, nan, 0.0f },
        { ParameterIds::delayOffsetMs, 5.0f, Door::normalised, infinity, 20.0f },
        { ParameterIds::delayOffsetMs, 5.0f, Door::plain, -infinity, -20.0f },
        { ParameterIds::phaseAmount, 40.0f, Door::normalised, nan, 100.0f },
        { ParameterIds::phaseAmount, 40.0f, Door::plain, nan, 100.0f },
        { ParameterIds::phaseAmount, 40.0f, Door::plain, -infinity, 0.0f },
        { ParameterIds::alignmentMode, 1.0f, Door::normalised, nan, 0.0f },
        { ParameterIds::alignmentMode, 1.0f, Door::plain, -nan, 0.0f },
        { ParameterIds::interfaceLanguage, 1.0f, Door::normalised, nan, 0.0f },
        { ParameterIds::interfaceLanguage, 1.0f, Door::plain, nan, 0.0f },
        { ParameterIds::polarityMode, 2.0f, Door::normalised, nan, 0.0f },
        { ParameterIds::polarityMode, 2.0f, Door::plain, nan, 0.0f },
        { ParameterIds::polarityMode, 1.0f, Door::normalised, infinity, 2.0f },
    };
    for (const auto& c : cases)
    {
        const auto name = juce::String (c.id) + (c.door == Door::plain ? " plain " : " normalised ") + juce::String (c.value);
        const TestSupport::FreezeWatchdog watchdog (name.toStdString());
        VeskarAudioProcessor processor;
        VeskarAudioProcessorEditor editor (processor);
        auto& slider = VeskarEditorInspector { editor }.trimSlider();
        setRawValue (processor, c.id, c.before);
        runMessageLoop (20);

        auto* parameter = processor.parameters.getParameter (c.id);
        parameter->setValueNotifyingHost (c.door == Door::plain ? parameter->convertTo0to1 (c.value) : c.value);

        EXPECT_EQ (updatesAfterSettling (slider), 0) << name;
        EXPECT_EQ (rawValue (processor, c.id), c.expected) << name;
        EXPECT_EQ (parameter->convertFrom0to1 (parameter->getValue()), c.expected) << name;
        EXPECT_EQ (static_cast<float> (slider.getValue()), rawValue (processor, ParameterIds::delayOffsetMs)) << name;
    }
}
