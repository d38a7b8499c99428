// Loads the built VST3 and LV2 binaries with JUCE's own hosting, as a host would, and checks
// what a host sees: the description, buses, parameters and latency; audio rendered through
// each wrapper against the processor run directly; the state round trip; and, for VST3, the
// delayed pass-through when the host disables the key input.

#include "ProcessorHarness.h"
#include "support/JuceTestEnvironment.h"
#include "support/PluginBinaryHosting.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace PluginBinaryHosting;

constexpr double rate = 16000.0;
constexpr int blockSize = 256;
constexpr int latency = 4048;

class PluginBinary : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        format = GetParam().make();
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, GetParam().identifier);
        ASSERT_EQ (found.size(), 1) << GetParam().identifier;
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static Lv2Home lv2Home;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

Lv2Home PluginBinary::lv2Home;

/** Prepares a hosted instance and runs one silent block, as a host starts playback. The
    wrappers report the latency after activation (VST3 from the plug-in's own message thread,
    LV2 through its latency port after a block), so this waits up to two seconds for it. */
int prepareAndReadLatency (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (rate, blockSize);
    const int channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> silence (channels, blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    instance.processBlock (silence, midi);
    for (int wait = 0; wait < 200 && instance.getLatencySamples() == 0; ++wait)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return instance.getLatencySamples();
}

/** The parameter names a host lists, without the bypass control the wrappers add. */
juce::StringArray parameterNames (juce::AudioPluginInstance& instance)
{
    juce::StringArray names;
    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter())
            names.add (parameter->getName (100));
    return names;
}

/** Music, English, -10 ms, inverted, 37.5 %: none of them a default. */
const std::vector<Setting> savedSettings = {
    { "Modo", 1.0f }, { "Idioma", 1.0f }, { "Ajuste de retardo", 0.25f }, { "Polaridad", 1.0f }, { "Cantidad de fase", 0.375f },
};

/** Every parameter of `savedSettings` reads back its value on the instance. */
void expectSavedSettings (juce::AudioPluginInstance& instance, const char* format)
{
    for (const auto& setting : savedSettings)
        EXPECT_NEAR (parameterNamed (instance, setting.name)->getValue(), setting.normalised, 1e-6f) << format << " " << setting.name;
}

/** The text as JUCE 7.0.5's LV2 hosting reads a label of the description: a character per
    byte of its UTF-8, not the UTF-8 decoded. */
juce::String bytePerCharacter (const juce::String& text)
{
    juce::String read;
    for (const auto* byte = text.toRawUTF8(); *byte != 0; ++byte)
        read += juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (*byte)));
    return read;
}

std::vector<float> render (juce::AudioProcessor& processor, const std::vector<float>& target, const std::vector<float>& key)
{
    const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> output (target.size());
    for (std::size_t start = 0; start < target.size(); start += blockSize)
    {
        const auto n = std::min<std::size_t> (blockSize, target.size() - start);
        buffer.setSize (channels, static_cast<int> (n), false, false, true);
        buffer.clear();
        std::copy_n (target.data() + start, n, buffer.getWritePointer (0));
        if (channels > 1)
            std::copy_n (key.data() + start, n, buffer.getWritePointer (1));
        processor.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, output.data() + start);
        midi.clear();
    }
    return output;
}
} // namespace

TEST_P (PluginBinary, aHostSeesTheDescriptionBusesParametersAndLatency)
{
    EXPECT_EQ (description.name, "Quorlin Tessary");
    EXPECT_EQ (description.manufacturerName, "Dornell");
    if (juce::String (GetParam().name) == "VST3")
        EXPECT_EQ (description.version, "0.4.13");  // JUCE's LV2 hosting reads no version
    EXPECT_FALSE (description.isInstrument);

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Quorlin Tessary");
    ASSERT_EQ (instance->getBusCount (true), 2);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::mono());
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 1), juce::AudioChannelSet::mono());
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::mono());
    EXPECT_FALSE (instance->acceptsMidi());

    juce::StringArray expectedNames { "Modo", "Idioma", "Ajuste de retardo", "Polaridad", "Cantidad de fase" };
    auto names = parameterNames (*instance);
    if (juce::String (GetParam().name) == "LV2")
    {
        // LV2 has no parameter order: JUCE's hosting lists them in its own order.
        names.sort (false);
        expectedNames.sort (false);
    }
    EXPECT_EQ (names.joinIntoString ("|"), expectedNames.joinIntoString ("|")) << GetParam().name;

    EXPECT_EQ (prepareAndReadLatency (*instance), latency) << GetParam().name;
    instance->releaseResources();
}

TEST_P (PluginBinary, audioThroughTheWrapperMatchesTheProcessorRunDirectly)
{
    const auto key = TestSignals::speechLikeBursts (static_cast<std::size_t> (rate * 2.5), static_cast<int> (rate), 40);
    const auto target = TestSignals::inverted (TestSignals::delayed (key, 22.5));

    VeskarAudioProcessor direct;
    direct.prepareToPlay (rate, blockSize);
    const auto expected = render (direct, target, key);
    ASSERT_GT (direct.publishedEstimate().correlation, 0.0);

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (rate, blockSize);
    const auto output = render (*instance, target, key);
    instance->releaseResources();

    double worst = 0.0;
    for (std::size_t i = 0; i < output.size(); ++i)
        worst = std::max (worst, static_cast<double> (std::abs (output[i] - expected[i])));
    EXPECT_EQ (worst, 0.0) << GetParam().name;
}

TEST_P (PluginBinary, theStateRoundTripsThroughTheWrapper)
{
    juce::MemoryBlock state;
    {
        auto instance = load();
        ASSERT_NE (instance, nullptr);
        for (const auto& setting : savedSettings)
            parameterNamed (*instance, setting.name)->setValueNotifyingHost (setting.normalised);
        prepareAndReadLatency (*instance);  // the values reach an LV2 plug-in with its next block
        instance->getStateInformation (state);
        instance->releaseResources();
    }
    ASSERT_GT (state.getSize(), 0u);

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    prepareAndReadLatency (*restored);
    expectSavedSettings (*restored, GetParam().name);
    restored->releaseResources();
}

TEST_P (PluginBinary, selectingTheProgramKeepsTheSettingsAndARestoredStateBringsThemBack)
{
    // A validator's sequence: select the program (the LV2 lists the plug-in's one program as a
    // preset; the VST3 lists none), set values, save, set others, restore, read back. JUCE's LV2
    // hosting passes values to the plug-in, and back, only with a block (and back only those the
    // plug-in changed), so a block follows every step.
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    prepareAndReadLatency (*instance);
    const auto runBlock = [&instance]
    {
        juce::AudioBuffer<float> silence (std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), blockSize);
        silence.clear();
        juce::MidiBuffer midi;
        instance->processBlock (silence, midi);
    };
    const auto setAll = [&] (const std::vector<Setting>& settings)
    {
        for (const auto& setting : settings)
            parameterNamed (*instance, setting.name)->setValueNotifyingHost (setting.normalised);
        runBlock();
    };
    const std::vector<Setting> others = {  // dialogue, Spanish, +5 ms, normal, 80 %
        { "Modo", 0.0f }, { "Idioma", 0.0f }, { "Ajuste de retardo", 0.625f }, { "Polaridad", 0.5f }, { "Cantidad de fase", 0.8f },
    };

    setAll (savedSettings);
    juce::MemoryBlock beforeSelecting, state;
    instance->getStateInformation (beforeSelecting);
    instance->setCurrentProgram (0);
    runBlock();
    instance->getStateInformation (state);
    EXPECT_EQ (state, beforeSelecting) << GetParam().name;

    setAll (others);
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    runBlock();
    expectSavedSettings (*instance, GetParam().name);
    instance->releaseResources();
}

TEST_P (PluginBinary, aHostSelectsEachChoiceByItsNameAndNamesEachChoiceValue)
{
    // A host's generic control lists the choices by name and sets the value that goes with the
    // name (for LV2 the scale points of the description).
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const bool isLv2 = juce::String (GetParam().name) == "LV2";
    VeskarAudioProcessor direct;
    for (auto* parameter : direct.getParameters())
    {
        const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
        if (choice == nullptr)
            continue;
        auto* hosted = parameterNamed (*instance, choice->getName (100));
        ASSERT_NE (hosted, nullptr) << choice->getName (100);
        const auto lastIndex = static_cast<float> (choice->choices.size() - 1);
        for (int index = 0; index < choice->choices.size(); ++index)
        {
            const auto name = isLv2 ? bytePerCharacter (choice->choices[index]) : choice->choices[index];
            const auto normalised = static_cast<float> (index) / lastIndex;
            EXPECT_NEAR (hosted->getValueForText (name), normalised, 1e-6f) << GetParam().name << " " << name;
            EXPECT_EQ (hosted->getText (normalised, 100), name) << GetParam().name << " " << normalised;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginBinary, ::testing::ValuesIn (formats()),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (PluginBinaryVst3, disablingTheKeyBusPassesTheTargetThroughLateByTheLatency)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, vst3Binary().identifier);
    ASSERT_EQ (found.size(), 1);
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;

    auto layout = instance->getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
    ASSERT_TRUE (instance->setBusesLayout (layout));
    EXPECT_EQ (prepareAndReadLatency (*instance), latency);

    const auto target = TestSignals::whiteNoise (12000, 77);
    const auto output = render (*instance, target, {});
    instance->releaseResources();
    const auto expected = TestSignals::shifted (target, latency);
    const auto mismatch = std::mismatch (output.begin(), output.end(), expected.begin());
    EXPECT_EQ (mismatch.first, output.end()) << "first difference at " << (mismatch.first - output.begin());
}
