/*
 * Drives the plugin editor one timer tick at a time and checks what it shows. Each fixture test
 * owns a processor, an editor bound to it and an inspector that finds the editor's child
 * components by name. The helpers write the fields the processor would publish after a block, a
 * direct call to timerCallback stands in for the timer, and the labels, meters and scopes are read
 * back. Parameters go through the host-notifying path, so the editor sees them as a host change.
 * Texts depend on interfaceLanguage: 0 gives the Spanish strings and 1 the English ones.
 */
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "EditorPalette.h"
#include "support/EditorInspector.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace EditorPalette;

namespace
{

/** Counts every parameter change, to show that the window writes none of its own. */
struct ParameterWrites : juce::AudioProcessorParameter::Listener
{
    // Registers on every parameter the processor holds at construction, so any value change from
    // then on is counted.
    explicit ParameterWrites (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }
    // Detaches from the same parameters; only a reference is held, so the processor must outlive
    // this object.
    ~ParameterWrites() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }
    // Only value changes count; gesture begin and end are ignored.
    void parameterValueChanged (int, float) override { ++count; }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessor& processor;
    int count = 0;
};

class EditorTickTest : public ::testing::Test
{
protected:
    // Converts the plain value, such as a choice index, to the 0..1 range before setting it, so
    // the host and every parameter listener are notified. The id must name an existing parameter.
    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** What the processor publishes at the end of a block, set directly. */
    void publishEstimate (double refinedDelaySamples, double correlation, int polarity)
    {
        // The integer delay is the refined one rounded to nearest, so -60.0 gives -60 and 59.232
        // gives 59.
        processor.latestDelaySamples = static_cast<int> (std::lround (refinedDelaySamples));
        processor.latestRefinedDelaySamples = refinedDelaySamples;
        processor.latestCorrelation = correlation;
        processor.latestPolarity = polarity;
    }

    void publishInputCheck (bool keyInputValid, InputStatus status, std::int64_t analysedSamples, double sampleRate)
    {
        processor.keyInputValid = keyInputValid;
        processor.inputStatus = static_cast<int> (status);
        processor.analyzedSamples = analysedSamples;
        processor.preparedSampleRate = sampleRate;
    }

    void publishWindow (int length)
    {
        // Keeps both buffers at least one sample long even for a length of 0, while
        // publishedLength carries the real count.
        processor.publishedReference.resize (static_cast<std::size_t> (std::max (length, 1)));
        processor.publishedTarget.resize (processor.publishedReference.size());
        for (int i = 0; i < length; ++i)
        {
            // The reference is a sine. The target is the same sine at half amplitude, lagging by 7
            // samples, so the two traces can be told apart in the scopes.
            processor.publishedReference[static_cast<std::size_t> (i)] = std::sin (0.05f * static_cast<float> (i));
            processor.publishedTarget[static_cast<std::size_t> (i)] = 0.5f * std::sin (0.05f * static_cast<float> (i - 7));
        }
        processor.publishedLength = length;
        processor.scopeSequence += 2;
    }

    // Both helpers look a label up by its component name, so a renamed label fails the lookup.
    juce::String text (const char* label) const { return inspect.label (label).getText(); }
    juce::Colour colour (const char* label) const { return inspect.label (label).findColour (juce::Label::textColourId); }

    // Declared in this order so the editor is built after and destroyed before the processor it
    // references, and the inspector in the same way for the editor.
    VeskarAudioProcessor processor;
    VeskarAudioProcessorEditor editor { processor };
    VeskarEditorInspector inspect { editor };
};

// Builds the string from UTF-8, so literals with accented characters compare as the intended text.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

} // namespace

// Before any tick, the editor already holds the fixed texts and combo choices of language 0 and
// the default selections. Every label written by the tick is still empty.
TEST_F (EditorTickTest, constructionAppliesTheStaticTextsAndLeavesTheTickTextsEmpty)
{
    EXPECT_EQ (text ("analysisSectionLabel"), utf8 ("ANÁLISIS"));
    EXPECT_EQ (text ("versionLabel"), utf8 ("v0.4.13  ·  por Dornell"));
    EXPECT_EQ (inspect.comboBox ("modeBox").getText(), utf8 ("Diálogo - micrófonos en movimiento"));
    EXPECT_EQ (inspect.comboBox ("polarityBox").getText(), utf8 ("Automática"));
    EXPECT_EQ (inspect.processedScope().getScopeTitle(), "PROCESADO");
    EXPECT_EQ (inspect.displayedLanguage(), 0);
    for (const auto* name : { "modeDescriptionLabel", "routingLabel", "statusLabel", "delayReadout", "polarityReadout", "confidenceReadout" })
        EXPECT_TRUE (text (name).isEmpty()) << name;
}

// Parameters set before the editor exists must show in the combo boxes and labels right after
// construction, with no tick.
TEST (EditorOpening, showsTheParametersChoicesInTheirLanguageFromTheStart)
{
    VeskarAudioProcessor processor;
    // Language 1 is English, alignment mode 1 is music, and polarity choice 2 forces an inverted
    // polarity.
    for (const auto& [id, value] : { std::pair { "interfaceLanguage", 1.0f }, std::pair { "alignmentMode", 1.0f }, std::pair { "polarityMode", 2.0f } })
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    VeskarAudioProcessorEditor editor (processor);
    const VeskarEditorInspector inspect { editor };
    EXPECT_EQ (inspect.comboBox ("languageBox").getText(), "English");
    EXPECT_EQ (inspect.comboBox ("modeBox").getText(), "Music - static microphones");
    EXPECT_EQ (inspect.comboBox ("polarityBox").getText(), "Inverted (forced)");
    EXPECT_EQ (inspect.label ("trimLabel").getText(), "MANUAL TRIM");
    EXPECT_EQ (inspect.displayedLanguage(), 1);
}

TEST_F (EditorTickTest, aLanguageSwitchReappliesEveryTextOnTheNextTickKeepingSelectionsAndParameters)
{
    setParameter ("polarityMode", 1.0f);
    setParameter ("alignmentMode", 1.0f);
    // This tick applies the selections while the language is still 0, hence the Spanish polarity
    // text.
    editor.timerCallback();
    ASSERT_EQ (inspect.comboBox ("polarityBox").getText(), "Normal (forzada)");

    setParameter ("interfaceLanguage", 1.0f);
    // Installed before the switching tick, so the repaint caused by the scope's new title is
    // counted.
    auto& titleRepaints = GuiTestSupport::RepaintCounter::installOn (inspect.processedScope());
    {
        // Listens only around the tick, so the setParameter calls above, which also notify
        // listeners, are not counted. Reapplying the combo texts must not write back to any
        // parameter.
        ParameterWrites writes (processor);
        editor.timerCallback();
        EXPECT_EQ (writes.count, 0);
    }

    EXPECT_EQ (inspect.displayedLanguage(), 1);
    // Combo IDs are the choice index plus one: polarity choice 1 is ID 2.
    EXPECT_EQ (inspect.comboBox ("polarityBox").getSelectedId(), 2);
    EXPECT_EQ (inspect.comboBox ("polarityBox").getText(), "Normal (forced)");
    EXPECT_EQ (inspect.comboBox ("modeBox").getSelectedId(), 2);
    EXPECT_EQ (inspect.comboBox ("modeBox").getText(), "Music - static microphones");
    EXPECT_EQ (processor.parameters.getRawParameterValue ("polarityMode")->load(), 1.0f);
    EXPECT_EQ (text ("controlsSectionLabel"), "CONTROLS");
    EXPECT_EQ (text ("modeDescriptionLabel"), "Fixed timing, polarity and spectral phase for static microphones");
    EXPECT_EQ (text ("routingLabel"), "TARGET: selected mono mic    KEY INPUT: Reference Mic");
    // With no measurement published, the readouts show dashes and the status asks for both inputs.
    EXPECT_EQ (text ("delayReadout"), "DELAY  --");
    EXPECT_EQ (text ("statusLabel"), "Waiting for target mic and Reference Mic sidechain");
    EXPECT_EQ (inspect.processedScope().getScopeTitle(), "PROCESSED");
    EXPECT_EQ (inspect.processedScope().getTargetLabel(), "TGT");
    EXPECT_GT (titleRepaints.count(), 0);

    // The next tick applies nothing again: the scope's title and legends stay as they are.
    const int repaintsBefore = titleRepaints.count();
    // The language is unchanged, so this tick must skip reapplying texts and leave the scope
    // unrepainted.
    editor.timerCallback();
    EXPECT_EQ (titleRepaints.count(), repaintsBefore);

    // Refreshing twice in a row changes nothing visible.
    inspect.refreshLanguage();
    EXPECT_EQ (titleRepaints.count(), repaintsBefore);
    EXPECT_EQ (inspect.comboBox ("polarityBox").getSelectedId(), 2);
}

// Each case builds its own processor and editor and checks only the status line after a single
// tick.
TEST_F (EditorTickTest, statusLineFollowsTheInputCheckInBothModesAndLanguages)
{
    struct Case
    {
        bool english, music, keyInputValid;
        InputStatus status;
        double score;
        std::int64_t analysed;
        double rate;
        bool window;
        const char* expected;
    };
    // Fields run in this order: English, music mode, key input valid, input status, score,
    // analysed samples, prepared rate, window published, expected text. The delay is 48 samples in
    // every case: +1.00 ms at 48000 Hz and +0.00 ms at rate 0. At 48000 Hz the no-match threshold
    // is 96000, so 95999 still analyses and 96000 warns. At rate 0 the threshold falls to one
    // sample, so a single analysed sample already warns.
    const Case cases[] = {
        { false, false, false, InputStatus::waitingForAudio, 0.0, 0, 48000.0, false, "Esperando lav mono y sidechain del boom de referencia" },
        { true, true, true, InputStatus::waitingForAudio, 0.0, 0, 48000.0, false, "Waiting for music audio" },
        { false, true, true, InputStatus::keyInputSilent, 0.0, 20000, 48000.0, false, "ERROR: La entrada clave no tiene señal del micrófono de referencia" },
        { true, false, true, InputStatus::keyInputMatchesTarget, 0.0, 20000, 48000.0, false, "ERROR: Key Input matches the Lav target" },
        { true, false, true, InputStatus::receiving, 0.0, 95999, 48000.0, false, "Analyzing reference" },
        { true, false, true, InputStatus::receiving, 0.0, 96000, 48000.0, false, "WARNING: Boom received, but no reliable dialogue match" },
        { false, true, true, InputStatus::receiving, 0.0, 96000, 48000.0, false, "ADVERTENCIA: Referencia recibida, pero sin coincidencia estática fiable" },
        { true, false, true, InputStatus::receiving, 0.0, 1, 0.0, false, "WARNING: Boom received, but no reliable dialogue match" },
        { true, false, true, InputStatus::receiving, 0.9, 200, 48000.0, false, "Applied: +1.00 ms    Polarity: normal" },
        { true, false, true, InputStatus::receiving, 0.9, 200, 0.0, false, "Applied: +0.00 ms    Polarity: normal" },
        { false, false, false, InputStatus::receiving, 0.9, 200, 48000.0, true, "Aplicado: +1.00 ms    Polaridad: normal" },
        { false, false, false, InputStatus::receiving, 0.9, 200, 48000.0, false, "Esperando lav mono y sidechain del boom de referencia" },
    };
    for (const auto& c : cases)
    {
        VeskarAudioProcessor freshProcessor; // a fresh window, so that no earlier case left traces in the scopes
        auto& p = freshProcessor;
        const auto set = [&] (const char* id, float value) {
            auto* parameter = p.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        };
        set ("interfaceLanguage", c.english ? 1.0f : 0.0f);
        set ("alignmentMode", c.music ? 1.0f : 0.0f);
        p.latestRefinedDelaySamples = 48.0;
        p.latestCorrelation = c.score;
        p.keyInputValid = c.keyInputValid;
        p.inputStatus = static_cast<int> (c.status);
        p.analyzedSamples = c.analysed;
        p.preparedSampleRate = c.rate;
        // A published 64-sample window lets a result show without a key input. The last two cases
        // share a score of 0.9, and only the window decides between the applied line and the
        // waiting line.
        if (c.window)
        {
            p.publishedReference.assign (64, 0.25f);
            p.publishedTarget.assign (64, -0.25f);
            p.publishedLength = 64;
        }

        // Built after every field is set, so the first tick sees them all.
        VeskarAudioProcessorEditor freshEditor (p);
        freshEditor.timerCallback();
        EXPECT_EQ (VeskarEditorInspector { freshEditor }.label ("statusLabel").getText(), utf8 (c.expected)) << c.expected;
    }
}

// The confidence colour turns amber at 0.35 and green at 0.5. It is judged on the raw score, while
// the text rounds to two decimals.
TEST_F (EditorTickTest, readoutsShowTheMeasurementWithConfidenceColoursAtTheThresholds)
{
    publishInputCheck (true, InputStatus::receiving, 50000, 48000.0);

    struct Case { double score; const char* confidence; juce::Colour colour; };
    const Case cases[] = {
        { 0.3499, "CONFIDENCE  0.35", meterRed }, // shown rounded, coloured by the exact score
        { 0.35, "CONFIDENCE  0.35", meterAmber },
        { 0.4999, "CONFIDENCE  0.50", meterAmber },
        { 0.5, "CONFIDENCE  0.50", meterGreen },
        { 1.0, "CONFIDENCE  1.00", meterGreen },
    };
    setParameter ("interfaceLanguage", 1.0f);
    for (const auto& c : cases)
    {
        // -60 samples at 48000 Hz gives -60 * 1000 / 48000 = -1.25 ms. An estimate of -1 is shown
        // as inverted.
        publishEstimate (-60.0, c.score, -1);
        editor.timerCallback();
        EXPECT_EQ (text ("confidenceReadout"), c.confidence) << c.score;
        EXPECT_EQ (colour ("confidenceReadout"), c.colour) << c.score;
        EXPECT_EQ (text ("delayReadout"), "DELAY  -1.25 ms");
        EXPECT_EQ (colour ("delayReadout"), accentColour);
        EXPECT_EQ (text ("polarityReadout"), "POLARITY  inv.");
        EXPECT_EQ (colour ("polarityReadout"), meterGreen);
        EXPECT_TRUE (inspect.delayMeter().isActive());
        EXPECT_EQ (inspect.delayMeter().getValueMs(), -1.25);
        EXPECT_TRUE (inspect.correlationMeter().isActive());
        EXPECT_EQ (inspect.correlationMeter().getValue(), c.score);
    }

    // A forced polarity overrides the measured one.
    setParameter ("polarityMode", 1.0f);
    // Polarity choice 1 forces normal, so the readout drops the measured inversion and the status
    // names the forcing.
    editor.timerCallback();
    EXPECT_EQ (text ("polarityReadout"), "POLARITY  norm.");
    EXPECT_EQ (text ("statusLabel"), "Applied: -1.25 ms    Polarity: normal (forced)");

    // Small and zero delays, and no prepared rate.
    for (const auto& [refined, rate, expected] : { std::tuple { -0.192, 48000.0, "DELAY  -0.00 ms" },
                                                   std::tuple { 0.0, 48000.0, "DELAY  +0.00 ms" },
                                                   std::tuple { -0.0, 48000.0, "DELAY  +0.00 ms" },
                                                   std::tuple { 96.0, 0.0, "DELAY  +0.00 ms" } })
    {
        // -0.192 samples is -0.004 ms and keeps its minus sign after rounding, while both signed
        // zeros print +0.00. At rate 0, 96 samples convert to 0 ms.
        publishEstimate (refined, 0.8, 1);
        processor.preparedSampleRate = rate;
        editor.timerCallback();
        EXPECT_EQ (text ("delayReadout"), expected) << refined << " @ " << rate;
    }

    // No measurement: dashes in the dim colour, meters inactive though their values are set.
    for (const double score : { 0.0, -0.4 })
    {
        // A score of zero or below counts as no measurement. The meters still take the values: 24
        // samples at 48000 Hz is 0.5 ms, and the score passes through unchanged.
        publishEstimate (24.0, score, 1);
        processor.preparedSampleRate = 48000.0;
        editor.timerCallback();
        EXPECT_EQ (text ("delayReadout"), "DELAY  --");
        EXPECT_EQ (text ("polarityReadout"), "POLARITY  --");
        EXPECT_EQ (text ("confidenceReadout"), "CONFIDENCE  --");
        for (const auto* name : { "delayReadout", "polarityReadout", "confidenceReadout" })
            EXPECT_EQ (colour (name), dimColour) << name;
        EXPECT_FALSE (inspect.delayMeter().isActive());
        EXPECT_FALSE (inspect.correlationMeter().isActive());
        EXPECT_EQ (inspect.delayMeter().getValueMs(), 0.5);
        EXPECT_EQ (inspect.correlationMeter().getValue(), score);
    }
}

// The applied delay is the measurement plus the trim. With a non-zero trim, the status spells out
// both parts.
TEST_F (EditorTickTest, appliedLineTakesItsLongFormWithATrim)
{
    setParameter ("interfaceLanguage", 1.0f);
    publishInputCheck (true, InputStatus::receiving, 50000, 48000.0);
    publishEstimate (59.232, 0.9, 1); // 1.234 ms

    editor.timerCallback();
    // A zero trim keeps the short form, and 1.234 ms rounds to +1.23.
    EXPECT_EQ (text ("statusLabel"), "Applied: +1.23 ms    Polarity: normal");

    setParameter ("delayOffsetMs", -0.5f);
    editor.timerCallback();
    // 1.234 - 0.5 = 0.734, shown as +0.73.
    EXPECT_EQ (text ("statusLabel"), "Applied: +0.73 ms (measured +1.23 ms + trim -0.50 ms)    Polarity: normal");

    setParameter ("delayOffsetMs", 0.01f);
    editor.timerCallback();
    // 1.234 + 0.01 = 1.244, shown as +1.24.
    EXPECT_EQ (text ("statusLabel"), "Applied: +1.24 ms (measured +1.23 ms + trim +0.01 ms)    Polarity: normal");
}

// Only the processed scope moves and inverts its target. Its shift is the negated sum of the
// measured delay and the trim.
TEST_F (EditorTickTest, previewShiftsTheProcessedTargetByMeasurementAndTrimAndInvertsIt)
{
    publishInputCheck (true, InputStatus::receiving, 50000, 48000.0);
    publishEstimate (120.0, 0.8, -1); // 2.5 ms late, inverted
    setParameter ("delayOffsetMs", -0.5f);
    editor.timerCallback();

    // 120 samples at 48000 Hz is 2.5 ms. With -0.5 ms of trim the total is 2.0 ms, drawn as a
    // shift of -2.0.
    EXPECT_DOUBLE_EQ (inspect.processedScope().getShiftMs(), -2.0);
    EXPECT_TRUE (inspect.processedScope().isTargetInverted());
    EXPECT_EQ (inspect.unprocessedScope().getShiftMs(), 0.0);
    EXPECT_FALSE (inspect.unprocessedScope().isTargetInverted());

    struct Case { float polarityChoice; bool inverted; };
    // Choice 1 forces normal and choice 2 forces inverted. Choice 0 follows the published estimate
    // of -1, so it inverts.
    for (const auto& c : { Case { 1.0f, false }, Case { 2.0f, true }, Case { 0.0f, true } })
    {
        setParameter ("polarityMode", c.polarityChoice); // the box's callback previews at once
        EXPECT_EQ (inspect.processedScope().isTargetInverted(), c.inverted) << c.polarityChoice;
    }

    // Moving the trim slider moves the preview without waiting for a tick...
    auto& repaints = GuiTestSupport::RepaintCounter::installOn (inspect.processedScope());
    inspect.trimSlider().setValue (1.0, juce::sendNotificationSync);
    // 2.5 + 1.0 = 3.5 ms, drawn as -3.5 after exactly one repaint.
    EXPECT_DOUBLE_EQ (inspect.processedScope().getShiftMs(), -3.5);
    EXPECT_EQ (repaints.count(), 1);

    // ...and previewing the same shift again repaints nothing.
    inspect.updateOverlayPreview();
    EXPECT_EQ (repaints.count(), 1);

    // No prepared rate: the trim alone.
    processor.preparedSampleRate = 0.0;
    inspect.updateOverlayPreview();
    // Rate 0 makes the measured delay 0 ms, leaving -(0 + 1.0).
    EXPECT_DOUBLE_EQ (inspect.processedScope().getShiftMs(), -1.0);
}

// The hint moves from start to rendering while a key input is valid, and to review once a window
// of at least two samples reaches the scopes.
TEST_F (EditorTickTest, hintLeadsFromStartToReviewAndNeverBack)
{
    setParameter ("interfaceLanguage", 1.0f);
    editor.timerCallback();
    EXPECT_EQ (text ("workflowHintLabel"), "1) Render fills the graph   2) Trim here   3) Render again writes");
    EXPECT_EQ (colour ("workflowHintLabel"), dimColour);

    processor.keyInputValid = true;
    editor.timerCallback();
    EXPECT_EQ (text ("workflowHintLabel"), juce::String::fromUTF8 ("Rendering the selection… then trim on the graph and Render again."));
    EXPECT_EQ (colour ("workflowHintLabel"), accentColour);

    processor.keyInputValid = false;
    publishWindow (1); // too short to draw: still the start
    editor.timerCallback();
    EXPECT_EQ (text ("workflowHintLabel"), "1) Render fills the graph   2) Trim here   3) Render again writes");

    publishWindow (2);
    editor.timerCallback();
    EXPECT_EQ (text ("workflowHintLabel"),
               "Top: original, not aligned. Bottom: the same wave, only shifted (measured delay + trim). Then Render again.");
    EXPECT_EQ (colour ("workflowHintLabel"), accentColour);

    // Publishing nothing leaves the scopes holding the two-sample window, so the review hint stays
    // and only its language changes.
    publishWindow (0);
    editor.timerCallback();
    setParameter ("interfaceLanguage", 0.0f);
    editor.timerCallback();
    EXPECT_EQ (text ("workflowHintLabel"),
               utf8 ("Arriba: original, sin alinear. Abajo: la misma onda, solo corrida (retardo medido + ajuste). Luego Render otra vez."));
}

// Windows shorter than two samples are not copied. Longer ones go to both scopes, capped at 4096
// samples.
TEST_F (EditorTickTest, copiesThePublishedWindowIntoBothScopes)
{
    // Prepares 44100 Hz, which the scopes must adopt along with the samples.
    publishInputCheck (false, InputStatus::waitingForAudio, 0, 44100.0);

    publishWindow (1);
    editor.timerCallback();
    EXPECT_TRUE (inspect.unprocessedScope().getReferenceSamples().empty());
    EXPECT_FALSE (inspect.unprocessedScope().getHasData());

    publishWindow (2);
    editor.timerCallback();
    for (auto* scope : { &inspect.unprocessedScope(), &inspect.processedScope() })
    {
        EXPECT_EQ (scope->getReferenceSamples(), (std::vector<float> { processor.publishedReference[0], processor.publishedReference[1] }));
        EXPECT_EQ (scope->getTargetSamples(), (std::vector<float> { processor.publishedTarget[0], processor.publishedTarget[1] }));
        EXPECT_EQ (scope->getSampleRate(), 44100.0);
        EXPECT_TRUE (scope->getHasData());
    }

    publishWindow (882);
    // With rate 0, the scopes fall back to 48000 Hz instead of storing zero.
    processor.preparedSampleRate = 0.0;
    editor.timerCallback();
    EXPECT_EQ (inspect.processedScope().getReferenceSamples().size(), 882u);
    EXPECT_EQ (inspect.processedScope().getSampleRate(), 48000.0);
    EXPECT_EQ (inspect.processedScope().getTargetSamples()[881], processor.publishedTarget[881]);

    // Nothing published any more: the scopes keep what they hold.
    publishWindow (0);
    editor.timerCallback();
    EXPECT_EQ (inspect.processedScope().getReferenceSamples().size(), 882u);

    // Longer than the snapshot: the first 4096 samples.
    publishWindow (5000);
    editor.timerCallback();
    EXPECT_EQ (inspect.unprocessedScope().getReferenceSamples().size(), 4096u);
    EXPECT_EQ (inspect.unprocessedScope().getReferenceSamples()[4095], processor.publishedReference[4095]);
    // The editor's own snapshot buffer is capped at the same length.
    EXPECT_EQ (inspect.snapshotReference().size(), 4096u);
}

// In dialogue mode (0) the legends are the same in both languages. In music mode (1) only the
// target legend differs between languages 0 and 1.
TEST_F (EditorTickTest, legendsFollowTheModeAndLanguage)
{
    struct Case { float mode, language; const char* reference; const char* target; };
    for (const auto& c : { Case { 0, 0, "BOOM", "LAV" }, Case { 0, 1, "BOOM", "LAV" }, Case { 1, 0, "REF", "OBJ" }, Case { 1, 1, "REF", "TGT" } })
    {
        setParameter ("alignmentMode", c.mode);
        setParameter ("interfaceLanguage", c.language);
        editor.timerCallback();
        for (auto* scope : { &inspect.unprocessedScope(), &inspect.processedScope() })
        {
            EXPECT_EQ (scope->getReferenceLabel(), c.reference);
            EXPECT_EQ (scope->getTargetLabel(), c.target);
        }
    }
}
