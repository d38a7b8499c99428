#pragma once

// The window's eleven opaque colours and the two drawing rules every painted part shares.
// Threading: constants written by static initialisation, read on the message thread.

#include <juce_graphics/juce_graphics.h>

namespace EditorPalette
{

extern const juce::Colour backgroundColour;
extern const juce::Colour panelColour;
extern const juce::Colour trackColour;
extern const juce::Colour textColour;
extern const juce::Colour dimColour;
extern const juce::Colour accentColour;
extern const juce::Colour borderColour;
extern const juce::Colour meterGreen;
extern const juce::Colour meterAmber;
extern const juce::Colour meterRed;
extern const juce::Colour lavColour;

/** The rectangle a 1-pixel outline is drawn on, so that its line falls on whole pixels:
    moved in by half a pixel on every side, width and height never below 0. */
inline juce::Rectangle<float> outlineBounds (juce::Rectangle<float> r)
{
    return r.reduced (0.5f);
}

/** The recessed frame of the meters and scopes: a `trackColour` fill of the whole component and
    a 1-pixel `borderColour` outline, both with corner size 2. */
void drawRecessedFrame (juce::Graphics& g, float width, float height);

} // namespace EditorPalette
