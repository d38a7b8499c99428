/*
 * Defines the colours declared in the header and the recessed frame that the meters and scopes
 * paint under their content.
 */
#include "EditorPalette.h"

namespace EditorPalette
{

const juce::Colour backgroundColour { 0xFF12151Cu };
const juce::Colour panelColour { 0xFF1A1E26u };
const juce::Colour trackColour { 0xFF0E1116u };
const juce::Colour textColour { 0xFFE8EDF2u };
const juce::Colour dimColour { 0xFF8A94A0u };
const juce::Colour accentColour { 0xFF5EC8F0u };
const juce::Colour borderColour { 0xFF3A4552u };
const juce::Colour meterGreen { 0xFF5FC27Eu };
const juce::Colour meterAmber { 0xFFD8A04Fu };
const juce::Colour meterRed { 0xFFD8574Fu };
const juce::Colour lavColour { 0xFF7DFFB0u };

void drawRecessedFrame (juce::Graphics& g, float width, float height)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, width, height);
    g.setColour (trackColour);
    // The fill covers the whole component, while the outline sits half a pixel inside it, so the 1
    // px line lands on whole pixels within the bounds.
    g.fillRoundedRectangle (bounds, 2.0f);
    g.setColour (borderColour);
    g.drawRoundedRectangle (outlineBounds (bounds), 2.0f, 1.0f);
}

} // namespace EditorPalette
