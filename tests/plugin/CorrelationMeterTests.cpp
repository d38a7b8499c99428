/*
 * Checks the correlation meter widget in four ways: which setter calls repaint it, the bar
 * rectangle its static barBounds gives for a size and score, the colour its static levelColour
 * picks, and the pixels a real paint leaves. Each test walks a table of cases and streams the
 * case's inputs into the failure message, so a failing row can be told apart.
 */
#include "CorrelationMeter.h"

#include "EditorPalette.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace EditorPalette;
using GuiTestSupport::pixelIs;

TEST (CorrelationMeter, repaintsOnlyWhenAValueReallyChanges)
{
    CorrelationMeter meter;
    meter.setBounds (0, 0, 32, 100);
    auto& repaints = GuiTestSupport::RepaintCounter::installOn (meter);

    // Steps run in order on one meter, so each "again" row repeats the state the row before it
    // set. Only the change in the repaint count across one call is compared.
    struct Step { const char* what; std::function<void()> call; int repaints; };
    // One ulp above 0.8 must not repaint while 0.8001 must, which puts the meter's tolerance
    // between those two gaps. A NaN score is expected to repaint on every call, even when
    // repeated.
    const Step steps[] = {
        { "vertical", [&] { meter.setVertical (true); }, 1 },
        { "vertical again", [&] { meter.setVertical (true); }, 0 },
        { "activate", [&] { meter.setActive (true); }, 1 },
        { "activate again", [&] { meter.setActive (true); }, 0 },
        { "score", [&] { meter.setValue (0.8); }, 1 },
        { "same score", [&] { meter.setValue (0.8); }, 0 },
        { "within the tolerance", [&] { meter.setValue (std::nextafter (0.8, 1.0)); }, 0 },
        { "beyond the tolerance", [&] { meter.setValue (0.8001); }, 1 },
        { "not a number", [&] { meter.setValue (std::numeric_limits<double>::quiet_NaN()); }, 1 },
        { "not a number again", [&] { meter.setValue (std::numeric_limits<double>::quiet_NaN()); }, 1 },
    };
    for (const auto& step : steps)
    {
        const int before = repaints.count();
        step.call();
        EXPECT_EQ (repaints.count() - before, step.repaints) << step.what;
    }
}

TEST (CorrelationMeter, barStandsOnTheBottomOrStartsAtTheLeftAndIsAtLeastThreePixels)
{
    struct Case { float width, height; double score; bool vertical; juce::Rectangle<float> bar; };
    // Vertically at 32 by 100, the bar is 26 wide from x 3 and grows up from y 99 over an inner
    // height of 98. A score of 0.5 gives 49 px from y 50, 0.01 gives 0.98 px raised to the 3 px
    // minimum, and 1.7 is capped at 98. Horizontally the inner width is 198 from x 1, so 0.5 gives
    // 99.
    const Case cases[] = {
        { 32, 100, 0.5, true, { 3, 50, 26, 49 } },
        { 32, 100, 0.01, true, { 3, 96, 26, 3 } },
        { 32, 100, 1.7, true, { 3, 1, 26, 98 } },     // clamped to the inner area
        { 32, 2, 0.5, true, { 3, 1, 26, 0 } },        // no inner height: no bar
        { 200, 18, 0.5, false, { 1, 3, 99, 12 } },
        { 200, 18, 0.001, false, { 1, 3, 3, 12 } },
        { 200, 18, 1.7, false, { 1, 3, 198, 12 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CorrelationMeter::barBounds (c.width, c.height, c.score, c.vertical), c.bar)
            << c.score << (c.vertical ? " vertical" : " horizontal");
}

TEST (CorrelationMeter, colourFollowsTheScoreThresholds)
{
    struct Case { double score; juce::Colour colour; };
    // Red is below 0.35, amber runs from 0.35 up to just under 0.5, and green starts at 0.5, with
    // scores above 1 staying green.
    const Case cases[] = {
        { 0.01, meterRed }, { 0.3499, meterRed }, { 0.35, meterAmber }, { 0.4999, meterAmber },
        { 0.5, meterGreen }, { 1.7, meterGreen },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CorrelationMeter::levelColour (c.score), c.colour) << c.score;
}

TEST (CorrelationMeter, paintsALevelOnlyForAPositiveScoreWhileActive)
{
    CorrelationMeter meter;
    meter.setVertical (true);
    meter.setBounds (0, 0, 32, 100);

    struct Case { bool active; double score; juce::Colour nearBottom; };
    // Pixel y 90 lies inside any bar these scores draw, while y 5 lies above the top of the 0.8
    // bar (about y 20.6), so the top stays track colour in every case. The meter is reused, so
    // each case sets both activity and score.
    const Case cases[] = {
        { true, 0.8, meterGreen }, { true, 0.4, meterAmber }, { true, 0.0, trackColour },
        { true, -0.5, trackColour }, { false, 0.8, trackColour },
    };
    for (const auto& c : cases)
    {
        meter.setActive (c.active);
        meter.setValue (c.score);
        const auto image = GuiTestSupport::paintToImage (meter);
        EXPECT_TRUE (pixelIs (image, 16, 90, c.nearBottom)) << c.active << " " << c.score;
        EXPECT_TRUE (pixelIs (image, 16, 5, trackColour)) << c.active << " " << c.score;
    }
}
