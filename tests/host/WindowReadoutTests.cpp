/*
 * Tests the functions that turn a WindowState into the status line, the decision to show a
 * measurement, the measured delay, the applied polarity and the text and JSON render reports. A
 * helper builds a state that has fully measured at 48 kHz, and each test changes only the fields
 * it is about. The cases trace which input condition wins when several apply, and how trim and a
 * forced polarity change the applied figures.
 */
#include <RenderReport.h>
#include <WindowReadout.h>

#include <gtest/gtest.h>

namespace
{

// The estimate is filled in order as rounded delay, correlation score, polarity and refined delay;
// for 120.4 the whole-sample delay is 120. Ten seconds of analysed audio at 48 kHz puts the state
// past the analysis stage.
WindowState measured (double refinedDelaySamples, double score, int polarity)
{
    WindowState state;
    state.estimate = { static_cast<int> (std::lround (refinedDelaySamples)), score, polarity, refinedDelaySamples };
    state.keyInputValid = true;
    state.inputStatus = InputStatus::receiving;
    state.analyzedSamples = 480000;
    state.preparedSampleRate = 48000.0;
    state.scopeHoldsData = true;
    return state;
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

} // namespace

TEST (WindowReadout, TheStatusLineIsTheWindowsForTheInputCheckModeAndLanguage)
{
    struct Case
    {
        bool keyInputValid;
        InputStatus status;
        AlignmentMode mode;
        InterfaceLanguage language;
        double score;
        std::int64_t analyzed;
        bool scope;
        const char* expected;
    };
    using enum InputStatus;
    constexpr auto dialogue = AlignmentMode::dialogue, music = AlignmentMode::music;
    constexpr auto es = InterfaceLanguage::spanish, en = InterfaceLanguage::english;

    // Invalid key input shows the waiting line only while the scope holds no data. A silent key
    // gives the error even with data on the scope. With valid key input and score 0, 95999
    // analysed samples still read as analysing, while 96000 with a negative score gives the
    // warning. The last row shows that a positive score alone is enough to show the applied line.
    const Case cases[] {
        { false, receiving, dialogue, en, 0.0, 0, false, "Waiting for mono lav and Boom Reference sidechain" },
        { false, waitingForAudio, dialogue, en, 0.8, 0, true, "Applied: +2.50 ms    Polarity: normal" },
        { true, keyInputSilent, music, es, 0.0, 96000, true, "ERROR: La entrada clave no tiene señal del micrófono de referencia" },
        { true, receiving, dialogue, en, 0.0, 95999, true, "Analyzing reference" },
        { true, receiving, music, es, -0.2, 96000, true, "ADVERTENCIA: Referencia recibida, pero sin coincidencia estática fiable" },
        { true, receiving, dialogue, es, 0.8, 1000, false, "Aplicado: +2.50 ms    Polaridad: normal" },
    };

    for (const auto& c : cases)
    {
        // Every case starts from 120 samples at 48 kHz, which is the +2.50 ms in the expected
        // lines.
        auto state = measured (120.0, c.score, +1);
        state.keyInputValid = c.keyInputValid;
        state.inputStatus = c.status;
        state.mode = c.mode;
        state.language = c.language;
        state.analyzedSamples = c.analyzed;
        state.scopeHoldsData = c.scope;
        EXPECT_EQ (statusLine (state), utf8 (c.expected));
    }
}

TEST (WindowReadout, TheAppliedLineCarriesTheTrimAndTheForcedPolarity)
{
    // 59.232 / 48000 gives 1.234 ms; with a trim of -0.5 ms the applied value is 0.734, shown as
    // +0.73, and the measured -1 polarity reads as inverted.
    auto state = measured (59.232, 0.9, -1); // 1.234 ms at 48 kHz
    state.language = InterfaceLanguage::english;
    state.trimMs = -0.5;
    EXPECT_EQ (statusLine (state), "Applied: +0.73 ms (measured +1.23 ms + trim -0.50 ms)    Polarity: inverted");

    state.trimMs = 0.0;
    // With no trim the breakdown in parentheses disappears, and forcing normal overrides the
    // measured -1 while adding "(forced)".
    state.polarityMode = PolarityMode::normal;
    EXPECT_EQ (statusLine (state), "Applied: +1.23 ms    Polarity: normal (forced)");
}

TEST (WindowReadout, TheMeasurementIsShownOnlyWithAPositiveScoreAndSomethingToShowItOn)
{
    auto state = measured (120.0, 0.6, -1);
    EXPECT_TRUE (resultsShown (state));
    EXPECT_DOUBLE_EQ (measuredDelayMs (state), 2.5);
    EXPECT_EQ (appliedPolarity (state), -1);

    // The measurement stays visible when either the key input is valid or the scope still holds
    // data; it disappears only when both are gone.
    state.keyInputValid = false;
    EXPECT_TRUE (resultsShown (state)) << "after an offline render the captured window still shows it";
    state.scopeHoldsData = false;
    EXPECT_FALSE (resultsShown (state));

    state = measured (120.0, 0.0, +1);
    EXPECT_FALSE (resultsShown (state));
    // A NaN score is hidden just like a zero score.
    state = measured (120.0, std::nan (""), +1);
    EXPECT_FALSE (resultsShown (state));

    state = measured (120.0, 0.6, -1);
    state.polarityMode = PolarityMode::normal;
    EXPECT_EQ (appliedPolarity (state), +1);
}

// 120.4 samples at 48 kHz is 2.5083 ms, which the text rounds to +2.51; the whole-sample line
// shows 120 samples next to that same millisecond figure.
TEST (RenderReport, TheTextAndTheJsonCarryTheSameMeasurement)
{
    RenderSummary summary;
    summary.build = PluginBuild::vst3;
    summary.output = juce::File ("/tmp/aligned.wav");
    summary.sampleRate = 48000.0;
    summary.lengthSamples = 96000;
    summary.bitsPerSample = 24;
    summary.latencySamples = 8048;
    summary.window = measured (120.4, 0.87, -1);
    summary.window.language = InterfaceLanguage::english;

    const auto text = formatReportText (summary);
    EXPECT_TRUE (text.contains ("VST3")) << text;
    EXPECT_TRUE (text.contains ("120 samples, +2.51 ms")) << text;
    EXPECT_TRUE (text.contains ("120.4 samples")) << text;
    EXPECT_TRUE (text.contains ("0.87")) << text;
    EXPECT_TRUE (text.contains ("polarity        inverted")) << text;
    EXPECT_TRUE (text.contains ("Applied: +2.51 ms    Polarity: inverted")) << text;
    EXPECT_TRUE (text.contains ("8048 samples")) << text;

    const auto json = juce::JSON::parse (formatReportJson (summary));
    EXPECT_EQ (json["build"].toString(), "VST3");
    EXPECT_EQ (json["output"].toString(), "/tmp/aligned.wav");
    EXPECT_EQ (static_cast<int> (json["delaySamples"]), 120);
    EXPECT_DOUBLE_EQ (static_cast<double> (json["refinedDelaySamples"]), 120.4);
    EXPECT_NEAR (static_cast<double> (json["delayMs"]), 2.5083, 1e-4);
    EXPECT_DOUBLE_EQ (static_cast<double> (json["matchScore"]), 0.87);
    EXPECT_EQ (static_cast<int> (json["polarity"]), -1);
    EXPECT_EQ (static_cast<int> (json["appliedPolarity"]), -1);
    EXPECT_TRUE (static_cast<bool> (json["measured"]));
    EXPECT_EQ (json["status"].toString(), "Applied: +2.51 ms    Polarity: inverted");
    EXPECT_EQ (static_cast<int> (json["latencySamples"]), 8048);
    EXPECT_EQ (json["mode"].toString(), "dialogue");
    EXPECT_EQ (json["language"].toString(), "en");

    // A zero score switches both formats to reporting no measurement.
    summary.window.estimate.correlation = 0.0;
    EXPECT_TRUE (formatReportText (summary).contains ("no measurement"));
    EXPECT_FALSE (static_cast<bool> (juce::JSON::parse (formatReportJson (summary))["measured"]));
}
