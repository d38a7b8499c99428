#pragma once

// What the window's tests share: the framework's GUI set up once per test program, a repaint
// counter, and pixel probes of pictures drawn into images.

#include "support/JuceTestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>

namespace GuiTestSupport
{

/** What the framework reported as failed assertions while the action ran. Assertions are
    reported only in a build with them switched on (the sanitizer build); elsewhere this is
    always empty. */
template <typename Action>
std::string frameworkAssertionsDuring (Action&& action)
{
    ::testing::internal::CaptureStderr();
    action();
    const auto errors = ::testing::internal::GetCapturedStderr();

    std::string assertions;
    for (auto start = errors.find ("JUCE Assertion"); start != std::string::npos; start = errors.find ("JUCE Assertion", start + 1))
        assertions += errors.substr (start, errors.find ('\n', start) - start) + "\n";
    return assertions;
}

/** Counts the repaints of a visible component: it reports every repaint() to its cached image
    first. The component owns the counter; install it after setting the bounds. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    static RepaintCounter& installOn (juce::Component& component)
    {
        component.setVisible (true);
        auto* counter = new RepaintCounter();
        component.setCachedComponentImage (counter); // takes ownership, and repaints once
        counter->repaints = 0;
        return *counter;
    }

    int count() const noexcept { return repaints; }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++repaints; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++repaints; return false; }
    void releaseResources() override {}

private:
    RepaintCounter() = default;
    int repaints = 0;
};

/** The component's own paint() on an opaque black image of its size. */
inline juce::Image paintToImage (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    c.paint (g);
    return image;
}

/** Whether a pixel is the given colour within a small tolerance per channel. */
inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected,
                                           int tolerance = 2)
{
    const auto actual = image.getPixelAt (x, y);
    if (std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                         << actual.toDisplayString (false) << ", expected "
                                         << expected.toDisplayString (false);
}

/** How many pixels of the area are roughly the colour: traces drawn with antialiasing. */
inline int pixelsNear (const juce::Image& picture, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixelIs (picture, x, y, colour, 40))
                ++count;
    return count;
}

/** The colour a translucent colour gives over an opaque one. */
inline juce::Colour over (juce::Colour translucent, juce::Colour background)
{
    return background.overlaidWith (translucent);
}

} // namespace GuiTestSupport
