/*
 * Draws the reference and target traces over one plot, with the target shifted by shiftMs and
 * optionally inverted, so the two waveforms can be compared by eye. The setters store their values
 * and repaint only when something changes, and setSamples copies the caller's buffers. The
 * geometry comes from helpers that work only from their arguments (layout, gridLineX,
 * timeLabelBox, headerSlots, tracePoints), and paint composes them in a fixed order. That order is
 * the frame, the centre line, the five labelled grid lines, the header, and finally the traces
 * with the shift readout. The traces are drawn only when hasData is set and both buffers hold at
 * least two samples.
 */
#include "OverlayScope.h"

#include "DisplayText.h"
#include "EditorPalette.h"
#include "JuceCompat.h"

#include <algorithm>
#include <cmath>

using namespace EditorPalette;

namespace
{

int nearestPixel (float value)
{
    // With the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return static_cast<int> (std::nearbyint (value)); // default rounding: halves to the even neighbour
}

bool holdsTraces (const std::vector<float>& reference, const std::vector<float>& target)
{
    // Interpolation and a line both need at least two samples, and both traces are required so
    // neither is drawn alone.
    return reference.size() >= 2 && target.size() >= 2;
}

} // namespace

OverlayScope::OverlayScope() = default;
OverlayScope::~OverlayScope() = default;

void OverlayScope::setSamples (const float* reference, const float* target, int numSamples, double newSampleRate)
{
    // The rate is stored before the null check. A null pointer therefore keeps the previous
    // samples and does not repaint, but the next paint uses the new rate.
    sampleRate = newSampleRate;

    if (reference == nullptr || target == nullptr)
        return;

    // A negative count is treated as zero, which empties both traces.
    const auto count = static_cast<std::size_t> (std::max (0, numSamples));
    referenceSamples.assign (reference, reference + count);
    targetSamples.assign (target, target + count);
    repaint();
}

void OverlayScope::setShiftMs (double newShiftMs)
{
    // The tolerance comparison skips repaints when the shift differs only by rounding noise.
    if (VeskarCompat::approximatelyEqual (shiftMs, newShiftMs))
        return;

    shiftMs = newShiftMs;
    repaint();
}

void OverlayScope::setInvertTarget (bool shouldInvert)
{
    if (invertTarget == shouldInvert)
        return;

    invertTarget = shouldInvert;
    repaint();
}

void OverlayScope::setHasData (bool newHasData)
{
    if (hasData == newHasData)
        return;

    hasData = newHasData;
    repaint();
}

void OverlayScope::setScopeTitle (const juce::String& newTitle)
{
    if (title == newTitle)
        return;

    title = newTitle;
    repaint();
}

void OverlayScope::setLabels (const juce::String& newReferenceLabel, const juce::String& newTargetLabel)
{
    if (referenceLabel == newReferenceLabel && targetLabel == newTargetLabel)
        return;

    referenceLabel = newReferenceLabel;
    targetLabel = newTargetLabel;
    repaint();
}

//==============================================================================
OverlayScope::Layout OverlayScope::layout (float width, float height)
{
    Layout l;
    // The inner area has margins of 10 px at the sides and 8 px at the top and bottom. It is
    // clamped at zero so a tiny component never gets a negative size.
    l.inner = { 10.0f, 8.0f, std::max (width - 20.0f, 0.0f), std::max (height - 16.0f, 0.0f) };

    auto rest = l.inner;
    // The axis strip is taken first, then the header, each clamped to the height left. For
    // example, a height of 40 gives an inner height of 24, an axis of 16, a header of 8 and a plot
    // of 0.
    l.axis = rest.removeFromBottom (std::min (16.0f, rest.getHeight()));
    l.header = rest.removeFromTop (std::min (16.0f, rest.getHeight()));
    l.plot = rest;
    l.centreY = l.plot.getY() + l.plot.getHeight() * 0.5f;
    return l;
}

double OverlayScope::timeWindowMs (std::size_t numReferenceSamples, double sampleRate)
{
    // The negated test also sends a NaN rate to the 20 ms fallback.
    if (numReferenceSamples == 0 || ! (sampleRate > 0.0))
        return 20.0;

    // For example, 960 samples at 48000 Hz span 20 ms.
    return (static_cast<double> (numReferenceSamples) * 1000.0) / sampleRate;
}

juce::String OverlayScope::timeLabel (int lineIndex, double windowMs)
{
    // Each line is a quarter of the window, so a 20 ms window is labelled 0, 5, 10, 15 and 20 ms.
    return DisplayText::sixSignificantDigits (static_cast<double> (lineIndex) * windowMs * 0.25) + " ms";
}

float OverlayScope::gridLineX (const Layout& l, int lineIndex)
{
    return l.plot.getX() + (static_cast<float> (lineIndex) * 0.25f) * l.plot.getWidth();
}

juce::Rectangle<int> OverlayScope::timeLabelBox (const Layout& l, int lineIndex, const juce::String& text)
{
    // Centred on the plot's edges, the end labels would reach past the scope's border and be cut,
    // so they sit inside the plot against their lines. A label wider than the usual box (the
    // short windows of very high or very low sample rates) widens its box instead of being
    // shortened.
    const int width = std::max (36, static_cast<int> (std::ceil (timeLabelFont().getStringWidthFloat (text))));
    const float x = gridLineX (l, lineIndex);
    const float left = lineIndex == 0 ? x : lineIndex == 4 ? x - static_cast<float> (width) : x - 0.5f * static_cast<float> (width);
    return { nearestPixel (left), nearestPixel (l.axis.getY()), width, nearestPixel (l.axis.getHeight()) };
}

// The justification mirrors how timeLabelBox anchors each box, so the end labels sit against their
// lines.
juce::Justification OverlayScope::timeLabelJustification (int lineIndex)
{
    if (lineIndex == 0)
        return juce::Justification::centredLeft;

    return lineIndex == 4 ? juce::Justification::centredRight : juce::Justification::centred;
}

juce::Font OverlayScope::timeLabelFont()
{
    return VeskarCompat::plainFont (10.0f);
}

OverlayScope::HeaderSlots OverlayScope::headerSlots (const Layout& l, bool hasTitle)
{
    // The origin (10, 8) is the inner area's offset, which is where the header begins.
    juce::Rectangle<int> box (10, 8, nearestPixel (l.header.getWidth()), nearestPixel (l.header.getHeight()));

    HeaderSlots slots;
    // The shift readout takes the rightmost 72 px, or the whole box when the box is narrower,
    // independently of the slots carved from the left.
    slots.shiftReadout = { box.getX() + box.getWidth() - std::min (box.getWidth(), 72), box.getY(),
                           std::min (box.getWidth(), 72), box.getHeight() };

    if (hasTitle)
    {
        // The title takes 108 px plus an 8 px gap. Without a title, the two legends start at the
        // left edge.
        slots.title = box.removeFromLeft (108);
        box.removeFromLeft (8);
    }

    slots.referenceLabel = box.removeFromLeft (72);
    slots.targetLabel = box.removeFromLeft (72);
    return slots;
}

float OverlayScope::tracePeak (const std::vector<float>& reference, const std::vector<float>& target)
{
    // The floor of 1e-6 keeps the division by peak finite when every sample is zero or non-finite.
    // Non-finite samples are skipped so they cannot set the peak.
    float peak = 0.000001f;
    for (const auto* trace : { &reference, &target })
        for (const float sample : *trace)
            if (std::isfinite (sample))
                peak = std::max (peak, std::abs (sample));

    return peak;
}

std::vector<juce::Point<float>> OverlayScope::tracePoints (const std::vector<float>& samples, const Layout& l,
                                                           float peak, double traceShiftMs, double sampleRate,
                                                           bool invert)
{
    std::vector<juce::Point<float>> points;

    const auto n = static_cast<int> (samples.size());
    if (n == 0)
        return points;

    const int plotColumns = static_cast<int> (l.plot.getWidth());
    // Decimation keeps roughly one point per pixel column. For example, 4800 samples over a 400 px
    // plot give a step of 12, while fewer samples than columns give a step of 1.
    const int step = std::max (1, n / std::max (1, plotColumns));
    // For example, 1 ms at 48000 Hz is 48 samples. Point i then shows the sample 48 earlier, which
    // moves the trace 48 samples to the right.
    const double shiftSamples = sampleRate > 0.0 ? traceShiftMs * sampleRate * 0.001 : 0.0;

    points.reserve (static_cast<std::size_t> (n / step + 1));

    for (int i = 0; i < n; i += step)
    {
        const double position = static_cast<double> (i) - shiftSamples;

        // Both neighbours must lie inside the trace; tested before any conversion to int, so a
        // huge or non-finite shift simply leaves the point out.
        if (! (position >= 0.0 && position < static_cast<double> (n - 1)))
            continue;

        const auto k = static_cast<int> (std::floor (position));
        const auto f = static_cast<float> (position - static_cast<double> (k));
        // Linear interpolation between the two neighbours: a position of 10.25 gives 0.75 × s[10]
        // + 0.25 × s[11].
        float v = samples[static_cast<std::size_t> (k)] * (1.0f - f) + samples[static_cast<std::size_t> (k + 1)] * f;

        // A non-finite neighbour drops only this point, not the whole trace.
        if (! std::isfinite (v))
            continue;

        if (invert)
            v = -v;

        // x follows the drawn index i rather than the shifted position, so the trace moves along a
        // fixed time axis.
        const float x = l.plot.getX() + (static_cast<float> (i) * l.plot.getWidth()) / static_cast<float> (n - 1);
        // The value is normalised to the shared peak and clamped to ±1. At most 0.42 of the plot
        // height is used on each side of the centre, and y grows downward, so positive values
        // rise.
        const float y = l.centreY - std::clamp (v / peak, -1.0f, 1.0f) * l.plot.getHeight() * 0.42f;
        points.emplace_back (x, y);
    }

    return points;
}

bool OverlayScope::showsShiftReadout (double value)
{
    // Shifts of 0.005 ms or less hide the readout.
    return std::abs (value) > 0.005;
}

juce::String OverlayScope::shiftReadoutText (double value)
{
    return DisplayText::signedMilliseconds (value);
}

//==============================================================================
void OverlayScope::drawTrace (juce::Graphics& g, const std::vector<float>& samples, juce::Colour colour,
                              const Layout& l, float peak, double traceShiftMs, bool invert) const
{
    // Fewer than two surviving points draws nothing.
    const auto points = tracePoints (samples, l, peak, traceShiftMs, sampleRate, invert);
    if (points.size() < 2)
        return; // a single point is no line

    juce::Path path;
    path.startNewSubPath (points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo (points[i]);

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.15f));
}

void OverlayScope::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    drawRecessedFrame (g, w, h);

    const auto l = layout (w, h);

    g.setColour (borderColour.withAlpha (0.65f));
    g.drawLine (l.plot.getX(), l.centreY, l.plot.getRight(), l.centreY, 1.0f);

    // The axis is labelled from the reference length, which is the window both traces share.
    const double windowMs = timeWindowMs (referenceSamples.size(), sampleRate);
    g.setFont (timeLabelFont());
    for (int i = 0; i < 5; ++i)
    {
        const float x = gridLineX (l, i);
        g.setColour (borderColour.withAlpha (0.45f));
        g.drawLine (x, l.plot.getY(), x, l.plot.getBottom(), 1.0f);
        g.setColour (dimColour);
        const auto text = timeLabel (i, windowMs);
        g.drawText (text, timeLabelBox (l, i, text), timeLabelJustification (i), true);
    }

    const auto slots = headerSlots (l, title.isNotEmpty());
    g.setFont (VeskarCompat::plainFont (10.5f));
    if (title.isNotEmpty())
    {
        g.setColour (dimColour);
        g.drawText (title, slots.title, juce::Justification::centredLeft, true);
    }
    g.setColour (accentColour);
    g.drawText (referenceLabel, slots.referenceLabel, juce::Justification::centredLeft, true);
    g.setColour (lavColour);
    g.drawText (targetLabel, slots.targetLabel, juce::Justification::centredLeft, true);

    // The grid and header are drawn before this test, so an empty scope still shows its axis,
    // title and legends.
    if (! hasData || ! holdsTraces (referenceSamples, targetSamples))
        return;

    // One peak for both traces keeps them on the same scale, so their relative levels stay
    // visible.
    const float peak = tracePeak (referenceSamples, targetSamples);
    // The reference is never shifted or inverted; only the target moves against it.
    drawTrace (g, referenceSamples, accentColour, l, peak, 0.0, false);
    drawTrace (g, targetSamples, lavColour, l, peak, shiftMs, invertTarget);

    // The readout appears only when the traces were drawn.
    if (showsShiftReadout (shiftMs))
    {
        g.setColour (lavColour);
        g.drawText (shiftReadoutText (shiftMs), slots.shiftReadout, juce::Justification::centredRight, true);
    }
}
