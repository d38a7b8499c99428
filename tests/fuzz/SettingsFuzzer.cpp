// Fuzz target: every input is the standalone application's settings file. It is opened as the
// application opens it (through StandaloneSettings) and read by the framework's own player,
// juce::StandalonePluginHolder (the audio set-up, the input muting and the plug-in's saved state),
// with what the window and the state file chooser read (the window's position, the last state
// file). Then the application quits as it does: the player saves the plug-in's state and the audio
// set-up, and the settings are written. Started again on the file it wrote, the application must
// set nothing aside and give the plug-in the same parameter values.

#include "FuzzTarget.h"
#include "SettingsFolder.h"
#include "wrappers/StandaloneSettings.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <vector>

namespace juce
{
// The framework's message loop, one message at a time (juce_linux_Messaging.cpp): the plug-in
// clients' message threads run it too.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct Session
{
    juce::String report;           // what the settings check set aside
    std::vector<float> parameters; // the plug-in's parameter values once the settings were read
};

Session startAndQuit (const juce::PropertiesFile::Options& options)
{
    auto opened = StandaloneSettings::open (options);
    auto& settings = *opened.settings;
    Session session;
    {
        juce::StandalonePluginHolder player (&settings, false);
        // The application's message loop runs between starting and quitting.
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        // What the window and the state file chooser read of the settings.
        settings.getIntValue ("windowX");
        settings.getIntValue ("windowY");
        juce::File (settings.getValue ("lastStateFile"));
        for (const auto* parameter : player.processor->getParameters())
            session.parameters.push_back (parameter->getValue());
        player.savePluginState();
    } // the player saves the audio set-up as it goes
    settings.saveIfNeeded();
    session.report = opened.report.joinIntoString ("\n");
    return session;
}
} // namespace

const char* const FuzzTarget::inputKind = "standalone settings file";

std::string FuzzTarget::faultIn (const std::uint8_t* data, std::size_t size)
{
    static const SettingsFolder settings;
    settings.holdOnly (data, size);

    const auto first = startAndQuit (settings.options);
    const auto second = startAndQuit (settings.options);
    if (second.report.isNotEmpty())
        return "the settings the application wrote are set aside on the next start:\n" + second.report.toStdString();
    if (second.parameters != first.parameters)
        return "the plug-in state the application wrote restores to other parameter values";
    return {};
}
