/*
 * Runs the processor on a delayed, inverted copy of a speech-like key and checks the published
 * estimate. It then builds the editor and checks that the estimate reaches its labels, meters,
 * both scopes and its painted snapshot. timerCallback is called by hand to move the estimate into
 * the widgets. The scope checks recompute trace points through OverlayScope's static layout and
 * trace functions from the samples the scopes hold.
 */
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "DisplayText.h"
#include "EditorPalette.h"
#include "ProcessorHarness.h"
#include "support/EditorInspector.h"
#include "support/GuiTestSupport.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace EditorPalette;
using GuiTestSupport::pixelIs;
using GuiTestSupport::pixelsNear;

namespace
{

// A low rate keeps the aligner's search cheap; the scope window is then 320 samples (20 ms).
constexpr double rate = 16000.0;
// 32 samples at 16 kHz is 2 ms.
constexpr double delaySamples = 32.0; // 2 ms late, and inverted

// Cosine similarity at zero lag with no mean removed, so callers centre the traces on the plot's
// middle first.
double correlation (const std::vector<float>& a, const std::vector<float>& b)
{
    const double ab = std::inner_product (a.begin(), a.end(), b.begin(), 0.0);
    const double aa = std::inner_product (a.begin(), a.end(), a.begin(), 0.0);
    const double bb = std::inner_product (b.begin(), b.end(), b.begin(), 0.0);
    return ab / std::sqrt (aa * bb);
}

} // namespace

TEST (EditorMeasurement, aMeasuredLateInvertedTargetShowsInEveryPartOfTheWindow)
{
    const auto key = TestSignals::speechLikeBursts (static_cast<std::size_t> (rate * 3.0), static_cast<int> (rate), 11);
    const auto target = TestSignals::inverted (TestSignals::delayed (key, delaySamples));

    VeskarAudioProcessor processor;
    // A language value of 1 gives the English texts checked below.
    ProcessorHarness::setParameter (processor, "interfaceLanguage", 1.0f);
    processor.prepareToPlay (rate, 480);
    ProcessorHarness::run (processor, target, key, { 480 });

    const auto estimate = processor.publishedEstimate();
    ASSERT_GT (estimate.correlation, 0.5);
    ASSERT_NEAR (estimate.refinedDelaySamples, delaySamples, 0.25);
    ASSERT_EQ (estimate.polarity, -1);
    // For example, a refined delay of 32 samples gives 32 * 1000 / 16000 = 2 ms.
    const double measuredMs = estimate.refinedDelaySamples * 1000.0 / rate;

    VeskarAudioProcessorEditor editor (processor);
    const VeskarEditorInspector inspect { editor };
    editor.timerCallback();

    // Readouts and status line.
    EXPECT_EQ (inspect.label ("delayReadout").getText(), "DELAY  " + DisplayText::signedMilliseconds (measuredMs));
    // The estimate may be off by up to 0.25 samples, that is 1.984 to 2.016 ms, so the readout
    // begins +1.9 or +2.0.
    EXPECT_TRUE (inspect.label ("delayReadout").getText().startsWith ("DELAY  +2.0") || inspect.label ("delayReadout").getText().startsWith ("DELAY  +1.9"));
    EXPECT_EQ (inspect.label ("polarityReadout").getText(), "POLARITY  inv.");
    EXPECT_EQ (inspect.label ("confidenceReadout").getText(), "CONFIDENCE  " + juce::String (estimate.correlation, 2));
    // A correlation above 0.5 falls in the green band of the correlation meter's thresholds.
    EXPECT_EQ (inspect.label ("confidenceReadout").findColour (juce::Label::textColourId), meterGreen);
    EXPECT_EQ (inspect.label ("statusLabel").getText(),
               "Applied: " + DisplayText::signedMilliseconds (measuredMs) + "    Polarity: inverted");
    EXPECT_EQ (inspect.label ("workflowHintLabel").getText(),
               juce::String::fromUTF8 ("Rendering the selection… then trim on the graph and Render again."));

    // Meters.
    EXPECT_TRUE (inspect.delayMeter().isActive());
    EXPECT_DOUBLE_EQ (inspect.delayMeter().getValueMs(), measuredMs);
    EXPECT_TRUE (inspect.correlationMeter().isActive());
    EXPECT_EQ (inspect.correlationMeter().getValue(), estimate.correlation);

    // Both scopes hold the published 20 ms window; the processed one previews the alignment,
    // which lays the target back onto the reference.
    auto& before = inspect.unprocessedScope();
    auto& after = inspect.processedScope();
    // 20 ms at 16 samples per millisecond is 320 samples.
    ASSERT_EQ (before.getReferenceSamples().size(), 320u);
    EXPECT_EQ (after.getTargetSamples(), before.getTargetSamples());
    EXPECT_EQ (before.getShiftMs(), 0.0);
    EXPECT_FALSE (before.isTargetInverted());
    // The processed scope shifts the target by minus the measured delay and flips it, undoing both
    // the 2 ms lag and the inversion.
    EXPECT_DOUBLE_EQ (after.getShiftMs(), -measuredMs);
    EXPECT_TRUE (after.isTargetInverted());

    const auto layout = OverlayScope::layout (static_cast<float> (after.getWidth()), static_cast<float> (after.getHeight()));
    const float peak = OverlayScope::tracePeak (after.getReferenceSamples(), after.getTargetSamples());
    const auto ys = [] (const std::vector<juce::Point<float>>& points, std::size_t count) {
        std::vector<float> y;
        for (std::size_t i = 0; i < count; ++i)
            y.push_back (points[i].y);
        return y;
    };
    const auto reference = OverlayScope::tracePoints (after.getReferenceSamples(), layout, peak, 0.0, rate, false);
    const auto previewed = OverlayScope::tracePoints (after.getTargetSamples(), layout, peak, after.getShiftMs(), rate, true);
    const auto unaligned = OverlayScope::tracePoints (before.getTargetSamples(), layout, peak, 0.0, rate, false);
    ASSERT_GE (previewed.size(), 250u);
    // Subtracting the centre line makes the y values signed around zero, so the correlation
    // compares waveform shapes over the first 250 points. The previewed target should track the
    // reference, while the raw late, inverted target should not.
    const auto centred = [&] (std::vector<float> y) { for (auto& v : y) v -= layout.centreY; return y; };
    EXPECT_GT (correlation (centred (ys (reference, 250)), centred (ys (previewed, 250))), 0.98);
    EXPECT_LT (correlation (centred (ys (reference, 250)), centred (ys (unaligned, 250))), 0.5);

    // The picture: delay marker at +2 ms, a green correlation bar, both traces in both scopes.
    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
    const auto pictureFile = juce::File::getCurrentWorkingDirectory().getChildFile ("editor-measurement.png");
    // JUCE's FileOutputStream writes from the end of an existing file, so the old picture is
    // deleted first.
    pictureFile.deleteFile();
    {
        juce::FileOutputStream out (pictureFile);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    const auto meter = inspect.delayMeter().getBounds();
    // Mirrors the meter's marker placement: the centre plus (half width - 3) * ms / 20, less half
    // a pixel. For a 200 px meter at 2 ms that is 100 + 97 * 0.1 - 0.5 = 109.2, so x 109.
    const int markerX = meter.getX() + juce::roundToInt (meter.getWidth() * 0.5 + (meter.getWidth() * 0.5 - 3.0) * measuredMs / 20.0 - 0.5);
    EXPECT_TRUE (pixelIs (picture, markerX, meter.getY() + 2, accentColour, 24)) << markerX;
    // A quarter of the way in lies left of centre, where a positive delay draws no bar.
    EXPECT_TRUE (pixelIs (picture, meter.getX() + meter.getWidth() / 4, meter.getY() + 4, trackColour));

    const auto bar = inspect.correlationMeter().getBounds();
    EXPECT_TRUE (pixelIs (picture, bar.getCentreX(), bar.getBottom() - 4, meterGreen));

    // Each scope's plot rectangle, moved to the scope's position in the editor, must hold more
    // than 100 pixels of each trace colour.
    for (auto* scope : { &before, &after })
    {
        const auto plot = layout.plot.toNearestInt() + scope->getPosition();
        EXPECT_GT (pixelsNear (picture, plot, accentColour), 100);
        EXPECT_GT (pixelsNear (picture, plot, lavColour), 100);
    }
}
