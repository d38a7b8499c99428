/*
 * Checks what the processor tells a host: name, tail, MIDI flags, its single program, its three
 * mono buses and the layout rule, the state of a never-prepared processor, and five parameters
 * with their ids, names, labels, choices, ranges and defaults. The ParameterReading functions that
 * turn raw atomic values into settings are checked too, including the neutral readings for
 * non-finite values and null pointers. Each test builds its own processor and reaches parameters
 * by id through its parameters member.
 */
#include "PluginProcessor.h"
#include "support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using juce::AudioChannelSet;

// juce::String reads a plain char pointer as ASCII, so the expected accented texts are decoded
// from UTF-8 to compare as characters.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Looks a parameter up by id, recording a failure that names the id if the lookup returns null.
juce::RangedAudioParameter& parameter (VeskarAudioProcessor& processor, const char* id)
{
    auto* p = processor.parameters.getParameter (id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}
} // namespace

TEST (ProcessorDescription, fixedAnswersDoNotDependOnState)
{
    VeskarAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Quorlin Tessary");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Only program 0 exists, so selecting 3 leaves the current program at 0 and the rename below
    // leaves the name empty.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (7).isEmpty());
    processor.changeProgramName (0, "x");
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    // Changing a parameter and preparing must not alter the name or the tail.
    processor.parameters.getParameter ("alignmentMode")->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getName(), "Quorlin Tessary");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
}

TEST (ProcessorDescription, threeMonoBusesAreNamedAndEnabled)
{
    VeskarAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);

    struct Expected { bool isInput; int index; const char* name; };
    // The key input is input bus 1, beside the main input and output at index 0.
    for (const auto& bus : { Expected { true, 0, "Lav objetivo" },
                             Expected { false, 0, "Lav alineado" },
                             Expected { true, 1, "Boom de referencia" } })
    {
        const auto* b = processor.getBus (bus.isInput, bus.index);
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b->getName(), bus.name);
        EXPECT_EQ (b->getCurrentLayout(), AudioChannelSet::mono()) << bus.name;
        EXPECT_TRUE (b->isEnabled()) << bus.name;
    }
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (true));
}

TEST (ProcessorDescription, busLayoutRuleAcceptsOnlyMonoWithAMonoOrDisabledKeyInput)
{
    const auto mono = AudioChannelSet::mono();
    const auto stereo = AudioChannelSet::stereo();
    const auto disabled = AudioChannelSet::disabled();
    const auto leftOnly = AudioChannelSet::channelSetWithChannels ({ AudioChannelSet::left });
    const auto discreteOne = AudioChannelSet::discreteChannels (1);

    struct Case
    {
        const char* what;
        juce::Array<AudioChannelSet> inputs, outputs;
        bool accepted;
    };
    // Main input and output must be exactly mono and the key mono or disabled; a left-only set or
    // one discrete channel is refused, so the check compares whole channel sets rather than
    // channel counts.
    const Case cases[] = {
        { "mono, mono; mono", { mono, mono }, { mono }, true },
        { "mono, disabled; mono", { mono, disabled }, { mono }, true },
        { "mono only; mono", { mono }, { mono }, false },
        { "mono, stereo; mono", { mono, stereo }, { mono }, false },
        { "stereo, mono; mono", { stereo, mono }, { mono }, false },
        { "mono, mono; stereo", { mono, mono }, { stereo }, false },
        { "no input bus; mono", {}, { mono }, false },
        { "mono, mono; no output bus", { mono, mono }, {}, false },
        { "disabled main input", { disabled, mono }, { mono }, false },
        { "disabled main output", { mono, mono }, { disabled }, false },
        { "left-only main input", { leftOnly, mono }, { mono }, false },
        { "discrete main output", { mono, mono }, { discreteOne }, false },
        { "left-only key input", { mono, leftOnly }, { mono }, false },
        { "extra buses are not examined", { mono, mono, stereo }, { mono, stereo }, true },
    };

    // One processor serves every case, so each answer must depend only on the layout passed in.
    VeskarAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST (ProcessorDescription, aNeverPreparedProcessorShowsNoMeasurement)
{
    VeskarAudioProcessor processor;
    // A sample rate of 0 marks a processor that was never prepared.
    EXPECT_EQ (processor.preparedSampleRate.load(), 0.0);
    const auto estimate = processor.publishedEstimate();
    EXPECT_EQ (estimate.delaySamples, 0);
    EXPECT_EQ (estimate.correlation, 0.0);
    // The empty estimate reads polarity +1, not 0.
    EXPECT_EQ (estimate.polarity, +1);
    EXPECT_EQ (estimate.refinedDelaySamples, 0.0);
    EXPECT_FALSE (processor.keyInputValid.load());
    EXPECT_EQ (processor.inputStatus.load(), static_cast<int> (InputStatus::waitingForAudio));
    EXPECT_EQ (processor.analyzedSamples.load(), 0);
    EXPECT_EQ (processor.publishedLength, 0);
    EXPECT_EQ (processor.scopeSequence.load(), 0u);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (ProcessorParameters, fiveParametersInOrderWithVersionedIds)
{
    VeskarAudioProcessor processor;
    const auto& list = processor.getParameters();
    // Index order is part of the contract, so parameter i must report index i.
    ASSERT_EQ (list.size(), 5);

    struct Expected { const char* id; const char* name; const char* label; };
    const Expected expected[] = {
        { "alignmentMode", "Modo", "" },
        { "interfaceLanguage", "Idioma", "" },
        { "delayOffsetMs", "Ajuste de retardo", "ms" },
        { "polarityMode", "Polaridad", "" },
        { "phaseAmount", "Cantidad de fase", "%" },
    };
    for (int i = 0; i < 5; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterIndex(), i);
        EXPECT_EQ (p->paramID, expected[i].id);
        // Every id carries version hint 1.
        EXPECT_EQ (p->getVersionHint(), 1) << expected[i].id;
        EXPECT_EQ (p->getName (100), expected[i].name);
        EXPECT_EQ (p->getLabel(), expected[i].label);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

TEST (ProcessorParameters, choicesCarryTheirAccentedTexts)
{
    VeskarAudioProcessor processor;
    struct Expected { const char* id; juce::StringArray choices; };
    const Expected expected[] = {
        { "alignmentMode", { utf8 ("Di\xc3\xa1logo"), utf8 ("M\xc3\xbasica") } },
        { "interfaceLanguage", { utf8 ("Espa\xc3\xb1ol"), "English" } },
        { "polarityMode", { utf8 ("Autom\xc3\xa1tica"), "Normal", "Invertida" } },
    };
    for (const auto& e : expected)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (processor, e.id));
        ASSERT_NE (choice, nullptr) << e.id;
        EXPECT_EQ (choice->choices, e.choices) << e.id;
        // Each choice parameter starts at index 0.
        EXPECT_EQ (choice->getIndex(), 0) << e.id;
        for (int i = 0; i < e.choices.size(); ++i)
            EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (choice)->getText (choice->convertTo0to1 (static_cast<float> (i)), 100), e.choices[i]);
    }
    // The accented letters are precomposed: one code point each.
    EXPECT_EQ (utf8 ("Di\xc3\xa1logo").length(), 7);
}

TEST (ProcessorParameters, floatRangesStepsAndDefaults)
{
    VeskarAudioProcessor processor;
    struct Expected { const char* id; float start, end, interval, defaultValue, normalisedDefault; };
    // Normalised defaults follow from the ranges: trim 0 in -20..20 gives 20 / 40 = 0.5, and an
    // amount of 100 in 0..100 gives 1.0.
    const Expected expected[] = {
        { "delayOffsetMs", -20.0f, 20.0f, 0.01f, 0.0f, 0.5f },
        { "phaseAmount", 0.0f, 100.0f, 0.1f, 100.0f, 1.0f },
    };
    for (const auto& e : expected)
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (&parameter (processor, e.id));
        ASSERT_NE (p, nullptr) << e.id;
        EXPECT_EQ (p->range.start, e.start);
        EXPECT_EQ (p->range.end, e.end);
        EXPECT_EQ (p->range.interval, e.interval);
        // Skew 1 and no symmetric skew mean a linear mapping.
        EXPECT_EQ (p->range.skew, 1.0f);
        EXPECT_FALSE (p->range.symmetricSkew);
        EXPECT_EQ (p->get(), e.defaultValue);
        const juce::AudioProcessorParameter& base = *p;
        EXPECT_FLOAT_EQ (base.getDefaultValue(), e.normalisedDefault);
        EXPECT_FLOAT_EQ (base.getValue(), e.normalisedDefault);
    }
    // Raw value 0 on a choice parameter is its first choice.
    for (const auto* id : { "alignmentMode", "interfaceLanguage", "polarityMode" })
        EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), 0.0f) << id;
}

TEST (ProcessorParameters, trimIsHeldAtTheNearestStepAndInsideItsRange)
{
    VeskarAudioProcessor processor;
    auto* trim = dynamic_cast<juce::AudioParameterFloat*> (&parameter (processor, "delayOffsetMs"));
    ASSERT_NE (trim, nullptr);

    struct Case { float requested, held; };
    // Values snap to the nearest 0.01: 3.333 to 3.33 and -7.456 to -7.46; 25 and -31 clamp to 20
    // and -20.
    for (const auto c : { Case { 3.333f, 3.33f }, Case { -7.456f, -7.46f }, Case { 25.0f, 20.0f }, Case { -31.0f, -20.0f } })
    {
        *trim = c.requested;
        // A tolerance is used because 0.01 steps are not exact in float.
        EXPECT_NEAR (trim->get(), c.held, 1e-5f) << c.requested;
    }
}

TEST (ProcessorParameters, rawValuesReadAsSettingsAndNonFiniteOnesAsNeutral)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::atomic<float> raw { 0.0f };
    // Each call overwrites the single atomic and returns its address, so every reading sees only
    // the latest value.
    const auto with = [&raw] (float value) { raw.store (value); return &raw; };

    // Mode threshold is 0.5: below reads dialogue, at or above reads music, and NaN or null read
    // dialogue.
    EXPECT_EQ (ParameterReading::alignmentMode (with (0.49f)), AlignmentMode::dialogue);
    EXPECT_EQ (ParameterReading::alignmentMode (with (0.5f)), AlignmentMode::music);
    EXPECT_EQ (ParameterReading::alignmentMode (with (nan)), AlignmentMode::dialogue);
    EXPECT_EQ (ParameterReading::alignmentMode (nullptr), AlignmentMode::dialogue);
    // Infinity is not accepted as a setting and falls back to the first language.
    EXPECT_EQ (ParameterReading::interfaceLanguage (with (0.5f)), InterfaceLanguage::english);
    EXPECT_EQ (ParameterReading::interfaceLanguage (with (inf)), InterfaceLanguage::spanish);

    // A finite trim passes through unchanged; minus infinity and null give 0.
    EXPECT_EQ (ParameterReading::delayOffsetMs (with (3.25f)), 3.25);
    EXPECT_EQ (ParameterReading::delayOffsetMs (with (-inf)), 0.0);
    EXPECT_EQ (ParameterReading::delayOffsetMs (nullptr), 0.0);

    using enum PolarityMode;
    struct PolarityCase { float raw; int override; PolarityMode mode; };
    // Polarity rounds to the nearest choice, 0.5 to normal and 1.5 to inverted, while 2.5, -1 and
    // NaN fall outside and read automatic; the override is 0, +1 or -1.
    for (const auto c : { PolarityCase { 0.0f, 0, automatic }, PolarityCase { 1.0f, +1, normal },
                          PolarityCase { 2.0f, -1, inverted }, PolarityCase { 0.5f, +1, normal },
                          PolarityCase { 1.49f, +1, normal }, PolarityCase { 1.5f, -1, inverted },
                          PolarityCase { 2.5f, 0, automatic }, PolarityCase { -1.0f, 0, automatic },
                          PolarityCase { nan, 0, automatic } })
    {
        EXPECT_EQ (ParameterReading::polarityOverride (with (c.raw)), c.override) << c.raw;
        EXPECT_EQ (ParameterReading::polarityMode (with (c.raw)), c.mode) << c.raw;
    }

    struct AmountCase { float raw; double amount; };
    // The percentage becomes a fraction clamped to 0..1, so 150 gives 1 and -5 gives 0, while NaN
    // reads full strength.
    for (const auto c : { AmountCase { 100.0f, 1.0 }, AmountCase { 50.0f, 0.5 }, AmountCase { 0.0f, 0.0 },
                          AmountCase { 150.0f, 1.0 }, AmountCase { -5.0f, 0.0 }, AmountCase { nan, 1.0 } })
        EXPECT_EQ (ParameterReading::phaseAmount (with (c.raw)), c.amount) << c.raw;
    EXPECT_EQ (ParameterReading::phaseAmount (nullptr), 1.0);
}
