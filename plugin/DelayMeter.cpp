/*
 * The setters store the delay and whether it is active, and repaint only on a real change. paint
 * draws the frame and the centre line, then the translucent bar and solid marker from geometry
 * when active, then the value text from valueText. Both helpers are static and depend only on
 * their arguments.
 */
#include "DelayMeter.h"

#include "DisplayText.h"
#include "EditorPalette.h"
#include "JuceCompat.h"

#include <algorithm>
#include <cmath>

using namespace EditorPalette;

DelayMeter::DelayMeter() = default;
DelayMeter::~DelayMeter() = default;

void DelayMeter::setActive (bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;

    active = shouldBeActive;
    repaint();
}

void DelayMeter::setValueMs (double newValueMs)
{
    if (VeskarCompat::approximatelyEqual (valueMs, newValueMs))
        return;

    valueMs = newValueMs;
    repaint();
}

DelayMeter::Geometry DelayMeter::geometry (float width, float height, double valueMs, double rangeMs)
{
    // A NaN value gives empty rectangles, so nothing is drawn.
    if (std::isnan (valueMs))
        return {};

    // Example: width 200, range 20 and value 10 give a fraction of 0.5 and x = 100 + 97 × 0.5 =
    // 148.5. A value of −30 clamps to −20 and gives x = 3.
    const auto fraction = static_cast<float> (std::clamp (valueMs, -rangeMs, rangeMs) / rangeMs);
    const float centre = width * 0.5f;
    const float x = centre + (centre - 3.0f) * fraction;

    // Taking the smaller of x and centre lets the bar start at the value when it is negative; the
    // marker spans x − 1 to x + 1.
    return { { std::min (x, centre), 3.0f, std::abs (x - centre), height - 6.0f },
             { x - 1.0f, 1.0f, 2.0f, height - 2.0f } };
}

juce::String DelayMeter::valueText (double valueMs, bool active)
{
    return active ? DisplayText::signedMilliseconds (valueMs) : juce::String ("--");
}

void DelayMeter::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    drawRecessedFrame (g, w, h);

    g.setColour (borderColour);
    // The zero line is drawn even when the meter is inactive.
    g.drawLine (w * 0.5f, 2.0f, w * 0.5f, h - 2.0f, 1.0f);

    if (active)
    {
        const auto shapes = geometry (w, h, valueMs, rangeMs);
        g.setColour (accentColour.withAlpha (0.35f));
        g.fillRect (shapes.bar);
        g.setColour (accentColour);
        g.fillRect (shapes.marker);
    }

    g.setFont (VeskarCompat::plainFont (12.0f));
    g.setColour (active ? accentColour : dimColour);
    // The text is drawn centred over the bar and is dimmed when inactive.
    g.drawText (valueText (valueMs, active), juce::Rectangle<float> (0.0f, 0.0f, w, h),
                juce::Justification::centred, true);
}
