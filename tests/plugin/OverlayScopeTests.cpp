/*
 * Unit and pixel tests for OverlayScope, which overlays a reference trace and a target trace. They
 * pin its defaults and which setters repaint. They also check the numbers its static helpers
 * compute from a Layout built by layout(): strips, header slots, time-label boxes, trace points
 * and the peak. Most cases check those numbers without painting. The paint cases size a scope,
 * feed it through setSamples and render it with GuiTestSupport; the painted traces appear only
 * after setHasData(true), as the last test shows.
 */
#include "OverlayScope.h"

#include "EditorPalette.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace EditorPalette;
using GuiTestSupport::pixelIs;

namespace
{

// Builds n samples rising evenly from 0 to (n - 1) / n, so no value reaches 1; ramp (8) gives 0,
// 0.125, ..., 0.875, and ramp (0) gives an empty vector.
std::vector<float> ramp (int n)
{
    std::vector<float> samples (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        samples[static_cast<std::size_t> (i)] = static_cast<float> (i) / static_cast<float> (n);
    return samples;
}

// The scope size of the opening window: plot (10, 24, 550, 150), zero line at 99.
const OverlayScope::Layout openingLayout = OverlayScope::layout (570.0f, 198.0f);

// The scopes of the smallest (560 x 680) and the largest (1100 x 1100) window.
struct ScopeSize { int width, height; };
// The time-label sweep walks every width from the first of these to the second, and the margin
// test paints each one as whole bounds.
constexpr ScopeSize windowScopeSizes[] = { { 470, 158 }, { 1010, 368 } };

// Walks the area row by row with its right and bottom edges excluded, counting the pixels pixelIs
// does not match to colour; zero means the area is plain colour.
int pixelsOtherThan (const juce::Image& picture, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! pixelIs (picture, x, y, colour))
                ++count;
    return count;
}

} // namespace

// A fresh scope has no traces, a 48 kHz rate, no shift or inversion, no go-ahead to draw, an empty
// title and the legends BOOM and LAV.
TEST (OverlayScope, startsEmptyWithTheDialogueLegends)
{
    OverlayScope scope;
    EXPECT_TRUE (scope.getReferenceSamples().empty());
    EXPECT_TRUE (scope.getTargetSamples().empty());
    EXPECT_EQ (scope.getSampleRate(), 48000.0);
    EXPECT_EQ (scope.getShiftMs(), 0.0);
    EXPECT_FALSE (scope.isTargetInverted());
    EXPECT_FALSE (scope.getHasData());
    EXPECT_TRUE (scope.getScopeTitle().isEmpty());
    EXPECT_EQ (scope.getReferenceLabel(), "BOOM");
    EXPECT_EQ (scope.getTargetLabel(), "LAV");
}

// Each setter should repaint only when its value changes, while setSamples with both pointers
// repaints even for equal samples. The steps run in order on one scope, so each one depends on the
// state the earlier steps left; for example, "same shift" is compared with the -2.0 set by
// "shift".
TEST (OverlayScope, repaintsOnlyOnARealChangeButAlwaysForNewTraces)
{
    OverlayScope scope;
    scope.setBounds (0, 0, 570, 198);
    // Installed once on the sized scope, the counter keeps running across every step below.
    auto& repaints = GuiTestSupport::RepaintCounter::installOn (scope);
    const auto samples = ramp (8);
    constexpr double eps = std::numeric_limits<double>::epsilon();

    struct Step { const char* what; std::function<void()> call; int repaints; };
    const Step steps[] = {
        { "traces", [&] { scope.setSamples (samples.data(), samples.data(), 8, 48000.0); }, 1 },
        { "the same traces", [&] { scope.setSamples (samples.data(), samples.data(), 8, 48000.0); }, 1 },
        { "no target", [&] { scope.setSamples (samples.data(), nullptr, 8, 44100.0); }, 0 },
        { "shift", [&] { scope.setShiftMs (-2.0); }, 1 },
        { "same shift", [&] { scope.setShiftMs (-2.0); }, 0 },
        { "shift within the tolerance", [&] { scope.setShiftMs (-2.0 * (1.0 + eps)); }, 0 },
        { "invert", [&] { scope.setInvertTarget (true); }, 1 },
        { "invert again", [&] { scope.setInvertTarget (true); }, 0 },
        { "data", [&] { scope.setHasData (true); }, 1 },
        { "data again", [&] { scope.setHasData (true); }, 0 },
        { "title", [&] { scope.setScopeTitle ("PROCESSED"); }, 1 },
        { "same title", [&] { scope.setScopeTitle ("PROCESSED"); }, 0 },
        { "same legends", [&] { scope.setLabels ("BOOM", "LAV"); }, 0 },
        { "both legends", [&] { scope.setLabels ("REF", "TGT"); }, 1 },
        { "one legend", [&] { scope.setLabels ("REF", "OBJ"); }, 1 },
    };
    // The count is read as a difference around each call, so repaints from earlier steps never
    // count towards a later one, and the step's name tags any failure.
    for (const auto& step : steps)
    {
        const int before = repaints.count();
        step.call();
        EXPECT_EQ (repaints.count() - before, step.repaints) << step.what;
    }

    // A missing pointer still takes the sample rate but keeps the traces.
    EXPECT_EQ (scope.getSampleRate(), 44100.0);
    EXPECT_EQ (scope.getReferenceSamples(), samples);
}

// setSamples takes its count from the third argument, so only the first 3 of the 4 values in each
// vector are copied.
TEST (OverlayScope, setSamplesCopiesTheFirstSamplesOfBothTraces)
{
    OverlayScope scope;
    const std::vector<float> reference { 1, 2, 3, 4 }, target { 5, 6, 7, 8 };
    scope.setSamples (reference.data(), target.data(), 3, 96000.0);
    EXPECT_EQ (scope.getReferenceSamples(), (std::vector<float> { 1, 2, 3 }));
    EXPECT_EQ (scope.getTargetSamples(), (std::vector<float> { 5, 6, 7 }));
    EXPECT_EQ (scope.getSampleRate(), 96000.0);
}

// At 570 x 198 the header is 16 px high from y 8, and the axis takes the bottom 16 px above an 8
// px margin (198 - 24 = 174). The plot fills rows 24 to 174 inside 10 px side margins, so it is
// 550 wide with centreY 24 + 150 / 2 = 99. In the small cases the plot's height gives way first,
// then the header's, then the axis's; at width 10 no width is left between the margins.
TEST (OverlayScope, layoutTakesTheAxisFromTheBottomAndTheHeaderFromTheTop)
{
    struct Case { float width, height; juce::Rectangle<float> axis, header, plot; float centre; };
    const Case cases[] = {
        { 570, 198, { 10, 174, 550, 16 }, { 10, 8, 550, 16 }, { 10, 24, 550, 150 }, 99 },
        { 470, 158, { 10, 134, 450, 16 }, { 10, 8, 450, 16 }, { 10, 24, 450, 110 }, 79 },
        { 100, 40, { 10, 16, 80, 16 }, { 10, 8, 80, 8 }, { 10, 16, 80, 0 }, 16 },
        { 10, 20, { 10, 8, 0, 4 }, { 10, 8, 0, 0 }, { 10, 8, 0, 0 }, 8 },
    };
    for (const auto& c : cases)
    {
        const auto l = OverlayScope::layout (c.width, c.height);
        EXPECT_EQ (l.axis, c.axis) << c.width << " x " << c.height;
        EXPECT_EQ (l.header, c.header) << c.width << " x " << c.height;
        EXPECT_EQ (l.plot, c.plot) << c.width << " x " << c.height;
        EXPECT_EQ (l.centreY, c.centre) << c.width << " x " << c.height;
    }
}

// The window is samples / rate in milliseconds, and label i shows i / 4 of it. So 960 samples at
// 48 kHz give 20 ms with labels every 5 ms, and 256 at 48 kHz give 5.33333 ms with steps of
// 1.33333 ms.
TEST (OverlayScope, timeLabelsFollowTheWindowLengthAtTheSampleRate)
{
    struct Case { std::size_t samples; double rate; const char* labels[5]; };
    const Case cases[] = {
        { 960, 48000.0, { "0 ms", "5 ms", "10 ms", "15 ms", "20 ms" } },
        { 882, 44100.0, { "0 ms", "5 ms", "10 ms", "15 ms", "20 ms" } },
        { 4096, 384000.0, { "0 ms", "2.66667 ms", "5.33333 ms", "8 ms", "10.6667 ms" } },
        { 0, 48000.0, { "0 ms", "5 ms", "10 ms", "15 ms", "20 ms" } },  // nothing yet: 20 ms
        { 960, 0.0, { "0 ms", "5 ms", "10 ms", "15 ms", "20 ms" } },    // no rate: 20 ms
        { 256, 48000.0, { "0 ms", "1.33333 ms", "2.66667 ms", "4 ms", "5.33333 ms" } },
    };
    for (const auto& c : cases)
    {
        const double window = OverlayScope::timeWindowMs (c.samples, c.rate);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (OverlayScope::timeLabel (i, window), juce::String (c.labels[i])) << c.samples << " @ " << c.rate;
    }
}

// The inner grid lines fall at 10 + i * 550 / 4, that is 147.5, 285 and 422.5, and a 36 px box
// centred on one starts 18 px before it. Every box sits in the axis strip at y 174 and is 16 px
// high.
TEST (OverlayScope, timeLabelBoxesAreCentredOnTheInnerGridLinesAndEndAtTheOuterOnes)
{
    // 129.5 and 404.5 round to the even pixel; the end boxes run from the plot's edges (10, 560) inwards.
    const int expectedLeft[] = { 10, 130, 267, 404, 524 };
    const juce::Justification expectedJustification[] = { juce::Justification::centredLeft, juce::Justification::centred,
                                                          juce::Justification::centred, juce::Justification::centred,
                                                          juce::Justification::centredRight };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (OverlayScope::timeLabelBox (openingLayout, i, OverlayScope::timeLabel (i, 20.0)), (juce::Rectangle<int> (expectedLeft[i], 174, 36, 16))) << i;
        EXPECT_EQ (OverlayScope::timeLabelJustification (i), expectedJustification[i]) << i;
    }
}

// Every scope width from the smallest window's scope to the largest's is tried against four window
// lengths. For each width, every one of the 5 labels must fit its box unshortened and, once
// justified as drawText does it, stay between the plot's left and right edges.
TEST (OverlayScope, timeLabelsFitWholeInsideTheScopeAtEveryWindowWidth)
{
    const auto font = OverlayScope::timeLabelFont();
    // The usual 20 ms window, the 32 ms one of the shortest scope window (256 samples at 8 kHz),
    // and the longest labels: the clamped windows at 11.025 kHz and 384 kHz.
    for (const double windowMs : { 20.0, OverlayScope::timeWindowMs (256, 8000.0), OverlayScope::timeWindowMs (256, 11025.0),
                                   OverlayScope::timeWindowMs (4096, 384000.0) })
        for (int width = windowScopeSizes[0].width; width <= windowScopeSizes[1].width; ++width)
        {
            // Height 158 is the smallest scope's, so only the width varies across the sweep.
            const auto l = OverlayScope::layout (static_cast<float> (width), 158.0f);
            for (int i = 0; i < 5; ++i)
            {
                const auto text = OverlayScope::timeLabel (i, windowMs);
                const auto box = OverlayScope::timeLabelBox (l, i, text);

                // Laid out as drawText lays it out: never shortened, and within the plot's width.
                juce::GlyphArrangement glyphs;
                glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, static_cast<float> (box.getWidth()), true);
                glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), box.toFloat().getX(), box.toFloat().getY(),
                                      box.toFloat().getWidth(), box.toFloat().getHeight(),
                                      OverlayScope::timeLabelJustification (i));
                const auto drawn = glyphs.getBoundingBox (0, -1, true);

                // The glyph layout above truncates with an ellipsis when the text is wider than
                // the box, so this width check is what proves no label was shortened. The bounds
                // checks below then prove the box's placement keeps the label inside the plot.
                EXPECT_LE (font.getStringWidthFloat (text), static_cast<float> (box.getWidth())) << text << " at width " << width;
                constexpr float rounding = 0.001f; // the glyph positions' float arithmetic
                EXPECT_GE (drawn.getX(), l.plot.getX() - rounding) << text << " at width " << width;
                EXPECT_LE (drawn.getRight(), l.plot.getRight() + rounding) << text << " at width " << width;
            }
        }
}

// Paints a scope that has no data at both window scope sizes and inspects the axis strip at either
// end.
TEST (OverlayScope, endTimeLabelsAreDrawnInsideTheSideMargins)
{
    for (const auto size : windowScopeSizes)
    {
        OverlayScope scope;
        scope.setBounds (0, 0, size.width, size.height);
        // The axis comes from the same layout() the scope paints with, rounded to whole pixels so
        // the strips can be addressed by pixel.
        const auto picture = GuiTestSupport::paintToImage (scope);
        const auto axis = OverlayScope::layout (static_cast<float> (size.width), static_cast<float> (size.height))
                              .axis.toNearestInt();

        // Between the border and the plot's edges the axis strip stays bare: no label crosses
        // into the margins, so none reaches the border and is cut.
        const juce::Rectangle<int> margins[] = { { 1, axis.getY(), 9, axis.getHeight() },
                                                 { size.width - 10, axis.getY(), 9, axis.getHeight() } };
        // Each margin is the 9 px column between column 0 and the plot's edge 10 px in, so any
        // pixel there other than the track colour is label ink spilling out.
        for (const auto& margin : margins)
            EXPECT_EQ (pixelsOtherThan (picture, margin, trackColour), 0)
                << size.width << " x " << size.height << ", margin at x " << margin.getX();

        // ... and the end labels are drawn just inside them.
        const juce::Rectangle<int> ends[] = { axis.withWidth (36), axis.withLeft (axis.getRight() - 36) };
        // Each end box is the 36 px at one end of the axis strip, where the first and last label
        // boxes sit. At least one pixel there must be close to dimColour.
        for (const auto& end : ends)
            EXPECT_GT (GuiTestSupport::pixelsNear (picture, end, dimColour), 0)
                << size.width << " x " << size.height << ", label at x " << end.getX();
    }
}

// At 570 wide the header runs from 10 to 560. With a title, a 108 px title slot and an 8 px gap
// put the 72 px legend slots at 126 and 198. The readout's slot ends at the right edge (560 - 72 =
// 488), and without a title the legends start at the left edge.
TEST (OverlayScope, headerSlotsLeaveRoomForTheTitleAndAnchorTheReadoutRight)
{
    const auto titled = OverlayScope::headerSlots (openingLayout, true);
    EXPECT_EQ (titled.title, (juce::Rectangle<int> (10, 8, 108, 16)));
    EXPECT_EQ (titled.referenceLabel, (juce::Rectangle<int> (126, 8, 72, 16)));
    EXPECT_EQ (titled.targetLabel, (juce::Rectangle<int> (198, 8, 72, 16)));
    EXPECT_EQ (titled.shiftReadout, (juce::Rectangle<int> (488, 8, 72, 16)));

    const auto untitled = OverlayScope::headerSlots (openingLayout, false);
    EXPECT_TRUE (untitled.title.isEmpty());
    EXPECT_EQ (untitled.referenceLabel, (juce::Rectangle<int> (10, 8, 72, 16)));
    EXPECT_EQ (untitled.targetLabel, (juce::Rectangle<int> (82, 8, 72, 16)));

    // A 200 px header ends at 210, so the target slot is cut to 210 - 198 = 12 px. The readout
    // still starts 72 px from the right edge, at 138, lying over the legends.
    const auto narrow = OverlayScope::headerSlots (OverlayScope::layout (220.0f, 198.0f), true); // header 200 wide
    EXPECT_EQ (narrow.referenceLabel, (juce::Rectangle<int> (126, 8, 72, 16)));
    EXPECT_EQ (narrow.targetLabel, (juce::Rectangle<int> (198, 8, 12, 16)));
    EXPECT_EQ (narrow.shiftReadout, (juce::Rectangle<int> (138, 8, 72, 16)));

    // At 40 px the reference slot takes the whole header, the target slot gets none, and the
    // readout covers the same 40 px.
    const auto tiny = OverlayScope::headerSlots (OverlayScope::layout (60.0f, 198.0f), false); // header 40 wide
    EXPECT_EQ (tiny.referenceLabel.getWidth(), 40);
    EXPECT_EQ (tiny.targetLabel.getWidth(), 0);
    EXPECT_EQ (tiny.shiftReadout, (juce::Rectangle<int> (10, 8, 40, 16)));
}

// Without a shift, index i plots sample i at x 10 + i * 550 / (n - 1), and the last index is
// dropped, so 5 samples give 4 points. A peak of 1 maps to 0.42 of the 150 px plot height, that is
// 63 px from the zero line at 99.
TEST (OverlayScope, tracePointsSkipTheLastIndexWithoutShift)
{
    const std::vector<float> samples { 0.0f, 0.5f, -0.5f, 1.0f, 0.25f };
    const auto points = OverlayScope::tracePoints (samples, openingLayout, 1.0f, 0.0, 48000.0, false);

    ASSERT_EQ (points.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        const float v = samples[static_cast<std::size_t> (i)];
        EXPECT_EQ (points[static_cast<std::size_t> (i)].x, 10.0f + (static_cast<float> (i) * 550.0f) / 4.0f) << i;
        EXPECT_EQ (points[static_cast<std::size_t> (i)].y, 99.0f - v * 150.0f * 0.42f) << i;
    }
}

// As the expected counts show, a shift of s samples makes index i read position i - s, and the
// point is kept only when the sample at that position's floor and the one after it both exist. So
// +1 keeps indices 1 to 9, -1 keeps 0 to 7, and +0.5 keeps 1 to 9, with index 9 reading between
// samples 8 and 9.
TEST (OverlayScope, tracePointsReadTheTraceShiftedAndInverted)
{
    const auto samples = ramp (10);
    const auto at = [&] (double shiftMs, bool invert) {
        // 1000 Hz: one sample per millisecond, so the shifts below are whole or half samples.
        return OverlayScope::tracePoints (samples, openingLayout, 1.0f, shiftMs, 1000.0, invert);
    };
    const auto yOf = [] (float v) { return 99.0f - v * 150.0f * 0.42f; };
    const auto xOf = [] (int i) { return 10.0f + (static_cast<float> (i) * 550.0f) / 9.0f; };

    const auto later = at (1.0, false); // the first kept index is 1, drawn with sample 0
    ASSERT_EQ (later.size(), 9u);
    EXPECT_EQ (later.front(), juce::Point<float> (xOf (1), yOf (samples[0])));
    EXPECT_EQ (later.back(), juce::Point<float> (xOf (9), yOf (samples[8])));

    const auto earlier = at (-1.0, false); // the last kept index is n - 3
    ASSERT_EQ (earlier.size(), 8u);
    EXPECT_EQ (earlier.front(), juce::Point<float> (xOf (0), yOf (samples[1])));
    EXPECT_EQ (earlier.back(), juce::Point<float> (xOf (7), yOf (samples[8])));

    const auto half = at (0.5, false); // linear interpolation between neighbours
    ASSERT_EQ (half.size(), 9u);
    EXPECT_FLOAT_EQ (half.front().y, yOf (0.5f * (samples[0] + samples[1])));

    const auto inverted = at (0.0, true);
    ASSERT_EQ (inverted.size(), 9u);
    EXPECT_EQ (inverted[3].y, 99.0f + samples[3] * 150.0f * 0.42f);

    EXPECT_EQ (at (9.0, false).size(), 1u); // |s| >= n - 1: at most one point, which is no line
    EXPECT_TRUE (at (-9.0, false).empty());
    EXPECT_EQ (OverlayScope::tracePoints (samples, openingLayout, 1.0f, 1.0, 0.0, false).size(), 9u); // no rate: no shift
}

TEST (OverlayScope, tracePointsDecimateLongTracesAndClampToThePeak)
{
    const auto samples = ramp (4096);
    const auto points = OverlayScope::tracePoints (samples, openingLayout, 1.0f, 0.0, 48000.0, false);
    // step 4096 / 550 = 7: indices 0, 7, ..., 4088 (4095 is the last and is skipped anyway).
    ASSERT_EQ (points.size(), 585u);
    // The second point is index 7, placed at 7 / 4095 of the 550 px width. Since 4095 = 7 * 585,
    // the last stepped index is 4095 itself, which is dropped.
    EXPECT_EQ (points[1].x, 10.0f + (7.0f * 550.0f) / 4095.0f);

    // Samples beyond the peak are held at it, so 2 and -3 with a peak of 1 land 63 px above and
    // below the zero line, like full scale. The third sample is the dropped last index.
    const std::vector<float> loud { 2.0f, -3.0f, 0.0f };
    const auto clamped = OverlayScope::tracePoints (loud, openingLayout, 1.0f, 0.0, 48000.0, false);
    ASSERT_EQ (clamped.size(), 2u);
    EXPECT_FLOAT_EQ (clamped[0].y, 99.0f - 63.0f);
    EXPECT_FLOAT_EQ (clamped[1].y, 99.0f + 63.0f);

    // A plot narrower than 2 px visits index 0 only.
    EXPECT_LE (OverlayScope::tracePoints (ramp (100), OverlayScope::layout (21.0f, 198.0f), 1.0f, 0.0, 48000.0, false).size(), 1u);
}

// tracePeak takes the largest magnitude among the finite samples of both traces, with 0.000001 as
// the floor when all are zero. tracePoints drops any point whose reading touches a NaN or an
// infinity, which leaves indices 2 and 5 of the 6 candidates.
TEST (OverlayScope, nonFiniteSamplesAndShiftsDrawNothingForTheirPoints)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> samples { 0.1f, nan, 0.2f, 0.3f, inf, 0.4f, 0.5f };

    EXPECT_EQ (OverlayScope::tracePeak (samples, { -0.45f }), 0.5f); // non-finite samples set no peak
    EXPECT_EQ (OverlayScope::tracePeak ({ 0.0f, 0.0f }, { 0.0f }), 0.000001f);

    const auto points = OverlayScope::tracePoints (samples, openingLayout, 0.5f, 0.0, 48000.0, false);
    // Indices 0 .. 5 are candidates; 0 reads sample 1 (NaN) and 3, 4 read the infinity.
    EXPECT_EQ (points.size(), 2u);
    for (const auto& p : points)
        EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));

    // A NaN, an infinite or a 1e300 ms shift yields an empty trace instead of points with
    // non-finite coordinates.
    for (const double shift : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e300 })
        EXPECT_TRUE (OverlayScope::tracePoints (samples, openingLayout, 0.5f, shift, 48000.0, false).empty()) << shift;
}

// The readout appears only when the shift's magnitude is above 0.005 ms, so exactly 0.005 stays
// hidden. Its text carries a sign and two decimals, so 0.006 rounds to +0.01.
TEST (OverlayScope, shiftReadoutShowsFromJustAboveFiveThousandthsOfAMillisecond)
{
    struct Case { double shiftMs; bool shown; const char* text; };
    const Case cases[] = {
        { 0.005, false, "" }, { -0.005, false, "" }, { 0.006, true, "+0.01 ms" },
        { -1.234, true, "-1.23 ms" }, { -0.004, false, "" }, { 2.0, true, "+2.00 ms" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (OverlayScope::showsShiftReadout (c.shiftMs), c.shown) << c.shiftMs;
        if (c.shown)
        {
            EXPECT_EQ (OverlayScope::shiftReadoutText (c.shiftMs), juce::String (c.text)) << c.shiftMs;
        }
    }
}

// Past the first sample the traces are constant, so column 300 crosses each one at a known row:
// rows 36 and 161 are the pixels holding each trace's half-pixel centre line.
TEST (OverlayScope, paintsBothTracesOnlyWithTheGoAhead)
{
    // Peak 1 (from the first reference sample); the reference sits at 62.5 / 63 of full scale,
    // 62.5 px above the zero line (y 36.5), the target as far below it (y 161.5).
    constexpr float level = 62.5f / 63.0f;
    std::vector<float> reference (64, level), target (64, -level);
    reference[0] = 1.0f;

    OverlayScope scope;
    scope.setBounds (0, 0, 570, 198);
    scope.setSamples (reference.data(), target.data(), 64, 48000.0);

    const auto withoutGoAhead = GuiTestSupport::paintToImage (scope);
    // Without the go-ahead both rows keep the plain track colour, so neither trace is drawn, while
    // the border is painted in column 0.
    EXPECT_TRUE (pixelIs (withoutGoAhead, 300, 36, trackColour));
    EXPECT_TRUE (pixelIs (withoutGoAhead, 300, 161, trackColour));
    EXPECT_TRUE (pixelIs (withoutGoAhead, 0, 100, borderColour));

    scope.setHasData (true);
    const auto drawn = GuiTestSupport::paintToImage (scope);
    EXPECT_TRUE (pixelIs (drawn, 300, 36, accentColour, 12));
    EXPECT_TRUE (pixelIs (drawn, 300, 161, lavColour, 12));

    scope.setInvertTarget (true); // the target now lies over the reference, drawn after it
    const auto inverted = GuiTestSupport::paintToImage (scope);
    EXPECT_TRUE (pixelIs (inverted, 300, 36, lavColour, 12));
    // With the target moved up, its old row 161 is back to track colour, so nothing else draws
    // there.
    EXPECT_TRUE (pixelIs (inverted, 300, 161, trackColour));
}
