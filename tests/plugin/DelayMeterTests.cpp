/*
 * Checks the delay meter: its default state, which calls repaint it, the bar and marker geometry
 * computed statically from size, value and half range, the text it shows, and the picture a paint
 * leaves. Geometry and text are static functions, so most cases call them directly without
 * painting.
 */
#include "DelayMeter.h"

#include "EditorPalette.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace EditorPalette;
using GuiTestSupport::pixelIs;

TEST (DelayMeter, startsInactiveAtZeroWithAHalfRangeOfTwentyMilliseconds)
{
    DelayMeter meter;
    EXPECT_FALSE (meter.isActive());
    EXPECT_EQ (meter.getValueMs(), 0.0);
    EXPECT_EQ (meter.getRangeMs(), 20.0);
}

TEST (DelayMeter, repaintsOnlyWhenAValueReallyChanges)
{
    DelayMeter meter;
    meter.setBounds (0, 0, 200, 18);
    auto& repaints = GuiTestSupport::RepaintCounter::installOn (meter);
    // eps is relative, so -1.25 times (1 + 4 eps) moves the value by a few ulps; one ulp must not
    // repaint, while that step must.
    constexpr double eps = std::numeric_limits<double>::epsilon();

    struct Step { const char* what; std::function<void()> call; int repaints; };
    // A value set while the meter is inactive is still expected to repaint once.
    const Step steps[] = {
        { "activate", [&] { meter.setActive (true); }, 1 },
        { "activate again", [&] { meter.setActive (true); }, 0 },
        { "value", [&] { meter.setValueMs (-1.25); }, 1 },
        { "same value", [&] { meter.setValueMs (-1.25); }, 0 },
        { "within the tolerance", [&] { meter.setValueMs (std::nextafter (-1.25, -2.0)); }, 0 },
        { "beyond the tolerance", [&] { meter.setValueMs (-1.25 * (1.0 + 4 * eps)); }, 1 },
        { "deactivate", [&] { meter.setActive (false); }, 1 },
        { "value while inactive", [&] { meter.setValueMs (3.0); }, 1 },
    };
    for (const auto& step : steps)
    {
        const int before = repaints.count();
        step.call();
        EXPECT_EQ (repaints.count() - before, step.repaints) << step.what;
    }
}

TEST (DelayMeter, barAndMarkerRunFromTheCentreToTheValue)
{
    struct Case { float width, height; double valueMs; juce::Rectangle<float> bar, marker; };
    // With width 200 and half range 20, the bar starts at x 100 and may reach 97 px, which is the
    // half width less 3. At -10 ms that gives 97 * -0.5 = -48.5, so the bar runs from 51.5 and the
    // 2 px marker centres on its end at 50.5. 35 ms is clamped to the 20 ms end at 197, with the
    // marker at 196. Bars are 12 high from y 3, and markers 16 high from y 1.
    const Case cases[] = {
        { 200, 18, -10.0, { 51.5f, 3, 48.5f, 12 }, { 50.5f, 1, 2, 16 } },
        { 200, 18, 0.0, { 100, 3, 0, 12 }, { 99, 1, 2, 16 } },
        { 200, 18, 35.0, { 100, 3, 97, 12 }, { 196, 1, 2, 16 } },   // pinned 3 px inside the end
        { 200, 18, -35.0, { 3, 3, 97, 12 }, { 2, 1, 2, 16 } },
        { 476, 18, 20.0, { 238, 3, 235, 12 }, { 472, 1, 2, 16 } },
    };
    for (const auto& c : cases)
    {
        const auto g = DelayMeter::geometry (c.width, c.height, c.valueMs, 20.0);
        EXPECT_EQ (g.bar, c.bar) << c.valueMs;
        EXPECT_EQ (g.marker, c.marker) << c.valueMs;
    }

    // A NaN value yields empty bar and marker rectangles, so nothing is drawn for it.
    const auto notANumber = DelayMeter::geometry (200, 18, std::numeric_limits<double>::quiet_NaN(), 20.0);
    EXPECT_TRUE (notANumber.bar.isEmpty());
    EXPECT_TRUE (notANumber.marker.isEmpty());
}

TEST (DelayMeter, textShowsTheUnclampedSignedValueOrDashes)
{
    struct Case { double valueMs; bool active; const char* text; };
    // The text is not clamped, so 35 ms reads +35.00 though the bar stops at 20. Negative zero
    // reads +0.00, while -0.004 keeps its minus after rounding. 1.005 reads +1.00 because its
    // double lies just below 1.005, and an inactive meter shows dashes.
    const Case cases[] = {
        { -10.0, true, "-10.00 ms" }, { 35.0, true, "+35.00 ms" },  { 0.0, true, "+0.00 ms" },
        { -0.0, true, "+0.00 ms" },   { -0.004, true, "-0.00 ms" }, { 1.005, true, "+1.00 ms" },
        { 12.5, false, "--" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DelayMeter::valueText (c.valueMs, c.active), juce::String (c.text)) << c.valueMs;
}

TEST (DelayMeter, paintsTrackCentreLineBarAndMarker)
{
    DelayMeter meter;
    // With width 201 the half width is 100.5, so -10 ms puts the value at 100.5 - 97.5 * 0.5 =
    // 51.75 and the marker spans 50.75 to 52.75.
    meter.setBounds (0, 0, 201, 60); // centre line on x 100 .. 101

    auto inactive = GuiTestSupport::paintToImage (meter);
    EXPECT_TRUE (pixelIs (inactive, 100, 5, borderColour));
    EXPECT_TRUE (pixelIs (inactive, 60, 8, trackColour));   // no bar while inactive
    EXPECT_TRUE (pixelIs (inactive, 0, 30, borderColour));  // outline

    meter.setActive (true);
    meter.setValueMs (-10.0);
    auto active = GuiTestSupport::paintToImage (meter);
    // The bar is the accent colour at 35 percent alpha, blended over the track.
    EXPECT_TRUE (pixelIs (active, 60, 8, GuiTestSupport::over (accentColour.withAlpha (0.35f), trackColour)));
    EXPECT_TRUE (pixelIs (active, 51, 8, accentColour));    // marker (50.75 .. 52.75)
    EXPECT_TRUE (pixelIs (active, 140, 8, trackColour));    // nothing right of the centre
}
