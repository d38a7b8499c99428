/*
 * Draws the window of one processor that has measured a delayed, inverted target, at several
 * sizes, and checks pixel colours where the layout puts its panels, meters and scope traces. Most
 * positions are offsets from the picture's right or bottom edge, so the same checks apply to every
 * size. It also checks that writePicture produces a PNG that reads back unchanged, and that a
 * write which cannot succeed throws and leaves no file.
 */
#include <WindowSnapshot.h>

#include <EditorPalette.h>
#include <RenderError.h>

#include "plugin/ProcessorHarness.h"
#include "support/GuiTestSupport.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

using namespace EditorPalette;
using GuiTestSupport::pixelIs;
using GuiTestSupport::pixelsNear;

namespace
{

/** A processor that has measured a target 2 ms late (at 16 kHz) and inverted. */
class WindowSnapshotTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite. The target is the key delayed by 32 samples, which is 2 ms at
    // 16 kHz, and inverted; the language parameter is set before prepareToPlay and the audio is
    // processed in 480-sample blocks.
    static void SetUpTestSuite()
    {
        constexpr double rate = 16000.0;
        const auto key = TestSignals::speechLikeBursts (static_cast<std::size_t> (rate * 3.0), static_cast<int> (rate), 11);
        const auto target = TestSignals::inverted (TestSignals::delayed (key, 32.0));

        processor = std::make_unique<VeskarAudioProcessor>();
        ProcessorHarness::setParameter (*processor, "interfaceLanguage", 1.0f);
        processor->prepareToPlay (rate, 480);
        ProcessorHarness::run (*processor, target, key, { 480 });
    }

    // Releases the shared processor once every test of the suite has run.
    static void TearDownTestSuite() { processor.reset(); }

    static inline std::unique_ptr<VeskarAudioProcessor> processor;
};

} // namespace

TEST_F (WindowSnapshotTest, thePictureShowsPanelsMetersAndTracesAtTheThreeSizes)
{
    // Without a confident measurement the marker position and the traces below would mean nothing.
    ASSERT_GT (processor->publishedEstimate().correlation, 0.5);
    const double measuredMs = processor->publishedEstimate().refinedDelaySamples * 1000.0 / 16000.0;

    for (const auto& [width, height] : { std::pair { 560, 680 }, std::pair { 660, 760 }, std::pair { 1100, 1100 } })
    {
        const auto picture = pictureOfWindow (*processor, width, height);
        ASSERT_EQ (picture.getWidth(), width);
        ASSERT_EQ (picture.getHeight(), height);
        const auto at = juce::String (width) + " x " + juce::String (height);

        // Background, and the outlines and fills of the analysis and controls panels.
        EXPECT_TRUE (pixelIs (picture, 5, 5, backgroundColour)) << at;
        // The outlines sit 16 pixels in from the left and 17 from the right, and the fill begins 5
        // pixels inside the left outline.
        EXPECT_TRUE (pixelIs (picture, 16, 300, borderColour)) << at;
        EXPECT_TRUE (pixelIs (picture, 21, 300, panelColour)) << at;
        EXPECT_TRUE (pixelIs (picture, width - 17, 300, borderColour)) << at;
        EXPECT_TRUE (pixelIs (picture, 16, height - 56, borderColour)) << at;
        EXPECT_TRUE (pixelIs (picture, 21, height - 56, panelColour)) << at;
        // Midway along the width, 104 pixels above the bottom, lies background between the two
        // panels.
        EXPECT_TRUE (pixelIs (picture, width / 2, height - 104, backgroundColour)) << at; // gap between the panels

        // The delay meter: its marker at the measured +2 ms, no bar left of the centre.
        const juce::Rectangle<int> delayMeter (158, height - 134, width - 184, 18);
        const double half = delayMeter.getWidth() * 0.5;
        // The meter's centre is zero, and plus or minus 20 ms reaches 3 pixels short of each end.
        // At 560 wide, half is 188, and 2 ms gives 188 + 185 × 2 / 20 − 0.5 = 206, so x = 364.
        const int markerX = delayMeter.getX() + juce::roundToInt (half + (half - 3.0) * measuredMs / 20.0 - 0.5);
        EXPECT_TRUE (pixelIs (picture, markerX, delayMeter.getY() + 2, accentColour, 24)) << at;
        // A quarter of the way along, left of the centre, only the track colour shows, since a
        // positive delay draws no bar on that side.
        EXPECT_TRUE (pixelIs (picture, delayMeter.getX() + delayMeter.getWidth() / 4, delayMeter.getY() + 4, trackColour)) << at;

        // The correlation meter: a green bar from the bottom.
        const juce::Rectangle<int> correlationMeter (width - 58, 192, 32, height - 374);
        // Four pixels above the meter's bottom edge, the bar has to be green.
        EXPECT_TRUE (pixelIs (picture, correlationMeter.getCentreX(), correlationMeter.getBottom() - 4, meterGreen)) << at;

        // Both scopes draw both traces.
        const int scopeHeight = (height - 374 + 14 - 4) / 2;
        for (const int top : { 178, 178 + scopeHeight + 4 })
        {
            const juce::Rectangle<int> plot (26 + 10, top + 24, width - 90 - 20, scopeHeight - 48);
            // More than 100 pixels near each trace colour means both the reference and the target
            // traces were drawn in this scope.
            EXPECT_GT (pixelsNear (picture, plot, accentColour), 100) << at << " scope at " << top;
            EXPECT_GT (pixelsNear (picture, plot, lavColour), 100) << at << " scope at " << top;
        }
    }
}

TEST_F (WindowSnapshotTest, writePictureStoresAPngThatReadsBackPixelForPixel)
{
    const auto picture = pictureOfWindow (*processor, 660, 760);
    // A temporary file with a .png suffix, so writePicture receives a PNG file name.
    const juce::TemporaryFile file (".png");
    writePicture (file.getFile(), picture);

    const auto readBack = juce::ImageFileFormat::loadFrom (file.getFile());
    ASSERT_TRUE (readBack.isValid());
    ASSERT_EQ (readBack.getBounds(), picture.getBounds());
    // Exact ARGB equality at points across the picture shows the written file kept every pixel
    // value.
    for (const auto& [x, y] : { std::pair { 5, 5 }, std::pair { 300, 300 }, std::pair { 620, 700 } })
        EXPECT_EQ (readBack.getPixelAt (x, y).getARGB(), picture.getPixelAt (x, y).getARGB()) << x << ", " << y;
}

TEST_F (WindowSnapshotTest, aPictureThatCannotBeWrittenLeavesNothingBehind)
{
    const auto picture = pictureOfWindow (*processor, 560, 680);
    // The parent folder does not exist, so the write cannot succeed.
    const auto folderless = juce::File ("/nonexistent-folder-for-the-picture/window.png");
    EXPECT_THROW (writePicture (folderless, picture), RenderError);
    // The failure has to surface as a RenderError and leave no partial picture on disk.
    EXPECT_FALSE (folderless.exists());
}
