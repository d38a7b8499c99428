// The built VST3 and LV2 loaded through JUCE's hosting with the plug-in's window open on the
// (virtual) display, as a host built on the framework runs them, given values no parameter may
// hold. The test run gives these tests a display of their own and a time limit: a message loop
// that never returns fails there.

#include "support/FreezeWatchdog.h"
#include "support/JuceTestEnvironment.h"
#include "support/PluginBinaryHosting.h"
#include "support/XErrorHandling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace PluginBinaryHosting;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

class HostedWindow : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override { TestSupport::carryOnAfterXErrors(); }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = loadPrepared (*format, GetParam(), rate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static void runMessageLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    const std::unique_ptr<juce::AudioPluginFormat> format = GetParam().make();
    static Lv2Home lv2Home;
};

Lv2Home HostedWindow::lv2Home;

/** The parameters a host lists, without the bypass control the wrappers add. */
juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> parameters;
    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter())
            parameters.add (parameter);
    return parameters;
}
} // namespace

TEST_P (HostedWindow, aNaNOnEachParameterLeavesTheMessageLoopFreeAndThePlugInHoldingItsDefaults)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (pluginParameters (*instance).size(), 5);
    std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    window->addToDesktop (0);
    window->setVisible (true);
    runMessageLoop (300);

    // Away from the defaults first, so that the defaults read back are the NaN's doing.
    for (auto* parameter : pluginParameters (*instance))
        parameter->setValueNotifyingHost (parameter->getDefaultValue() > 0.5f ? 0.25f : 0.75f);
    runSilentBlocks (*instance, blockSize, 2);
    runMessageLoop (100);

    for (auto* parameter : pluginParameters (*instance))
        parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    runSilentBlocks (*instance, blockSize, 4);

    // A host pumps its message loop between calls: it must come back.
    {
        const TestSupport::FreezeWatchdog watchdog (std::string ("the host's message loop after a NaN on each parameter, ") + GetParam().name);
        runMessageLoop (3000);
    }

    // What the plug-in holds, as a project saves it and a new instance reads it back.
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    window.reset();
    instance->releaseResources();
    instance.reset();

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    runSilentBlocks (*restored, blockSize);
    for (auto* parameter : pluginParameters (*restored))
    {
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (100);
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1e-6f) << parameter->getName (100);
    }
    restored->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedWindow, ::testing::ValuesIn (formats()),
                          [] (const auto& info) { return std::string (info.param.name); });
