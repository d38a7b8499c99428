/*
 * The setters store a value and repaint only when it really changes. paint draws the recessed
 * frame and, when the meter is active and the score is positive, a bar whose size comes from
 * barBounds and whose colour comes from levelColour. Both of these are static and depend only on
 * their arguments.
 */
#include "CorrelationMeter.h"

#include "EditorPalette.h"
#include "JuceCompat.h"

#include <algorithm>

using namespace EditorPalette;

CorrelationMeter::CorrelationMeter() = default;
CorrelationMeter::~CorrelationMeter() = default;

void CorrelationMeter::setActive (bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;

    active = shouldBeActive;
    repaint();
}

void CorrelationMeter::setValue (double newValue)
{
    if (VeskarCompat::approximatelyEqual (value, newValue))
        return;

    value = newValue;
    repaint();
}

void CorrelationMeter::setVertical (bool shouldBeVertical)
{
    if (vertical == shouldBeVertical)
        return;

    vertical = shouldBeVertical;
    repaint();
}

juce::Rectangle<float> CorrelationMeter::barBounds (float width, float height, double score, bool vertical)
{
    // Only the top is clamped; paint never calls this with a score of zero or below.
    const auto level = static_cast<float> (std::min (score, 1.0));

    if (vertical)
    {
        // Inset 3 px on the sides and 1 px at the top and bottom. Example: a 20×100 meter gives
        // inner (3, 1, 14, 98); a score of 0.5 gives barHeight 49 at y = 1 + 98 − 49 = 50.
        const juce::Rectangle<float> inner (3.0f, 1.0f, std::max (width - 6.0f, 0.0f), std::max (height - 2.0f, 0.0f));
        const float barHeight = std::min (inner.getHeight(), std::max (3.0f, level * inner.getHeight()));
        return { inner.getX(), inner.getY() + inner.getHeight() - barHeight, inner.getWidth(), barHeight };
    }

    const juce::Rectangle<float> inner (1.0f, 3.0f, std::max (width - 2.0f, 0.0f), std::max (height - 6.0f, 0.0f));
    // The 3 px minimum keeps tiny scores visible; for example 0.01 on a 100 px wide meter would be
    // 0.98 px, so it becomes 3.
    return { inner.getX(), inner.getY(), std::max (3.0f, level * inner.getWidth()), inner.getHeight() };
}

juce::Colour CorrelationMeter::levelColour (double score)
{
    // The boundaries go to the upper colour: exactly 0.35 is amber and exactly 0.5 is green.
    if (score < 0.35)
        return meterRed;

    return score < 0.5 ? meterAmber : meterGreen;
}

void CorrelationMeter::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    drawRecessedFrame (g, w, h);

    // A score of zero or below leaves only the empty frame.
    if (active && value > 0.0)
    {
        g.setColour (levelColour (value));
        g.fillRoundedRectangle (barBounds (w, h, value, vertical), 2.0f);
    }
}
