// The render program's picture of the window: what the user sees after a render, in the chosen
// language and size.

#include "RenderProgramFixture.h"

#include <EditorPalette.h>

#include "support/GuiTestSupport.h"

using namespace RenderProgramFixture;
using namespace EditorPalette;
using GuiTestSupport::pixelIs;

TEST_F (RenderProgramTest, SnapshotDrawsTheWindowShowingTheRendersMeasurement)
{
    makePair (24.0, -1.0f); // 0.5 ms late, inverted
    const auto picturePath = folder.file ("window.png");
    const auto result = render ("direct", "aligned.wav", { "--snapshot", picturePath.getFullPathName(),
                                                           "--size", "560x680", "--language", "en" });
    const auto report = juce::JSON::parse (result.out);
    ASSERT_GT (static_cast<double> (report["matchScore"]), 0.5) << result.out;

    const juce::ScopedJuceInitialiser_GUI framework;
    const auto picture = juce::ImageFileFormat::loadFrom (picturePath);
    ASSERT_TRUE (picture.isValid());
    ASSERT_EQ (picture.getBounds(), (juce::Rectangle<int> (0, 0, 560, 680)));

    EXPECT_TRUE (pixelIs (picture, 5, 5, backgroundColour));
    EXPECT_TRUE (pixelIs (picture, 16, 300, borderColour));   // analysis panel outline
    EXPECT_TRUE (pixelIs (picture, 21, 300, panelColour));

    // The delay meter (158, 546, 376, 18) marks the measured delay right of its centre.
    const double measuredMs = static_cast<double> (report["refinedDelaySamples"]) * 1000.0 / sampleRate;
    const int markerX = 158 + juce::roundToInt (188.0 + 185.0 * measuredMs / 20.0 - 0.5);
    EXPECT_TRUE (pixelIs (picture, markerX, 548, accentColour, 24)) << markerX;

    // The correlation meter (502, 192, 32, 306) stands green.
    EXPECT_TRUE (pixelIs (picture, 518, 494, meterGreen));

    // A size outside the window's limits is refused before anything is written.
    const auto tooSmall = RenderProgram::run ({ "--target", folder.file ("lav.wav").getFullPathName(),
                                                 "--reference", folder.file ("boom.wav").getFullPathName(),
                                                 "--output", folder.file ("other.wav").getFullPathName(),
                                                 "--build", "direct", "--snapshot", folder.file ("small.png").getFullPathName(),
                                                 "--size", "400x400" },
                                               folder.path());
    EXPECT_EQ (tooSmall.exitCode, 64) << tooSmall.err;
    EXPECT_FALSE (folder.file ("small.png").exists());
    EXPECT_FALSE (folder.file ("other.wav").exists());
}
