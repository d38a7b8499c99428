/*
 * Tests OutputAudioFile, which writes to a temporary file beside the output and replaces the
 * output only on commit, and replaceFileSafely for state files. codeOf turns a RenderError into
 * its exit code, and gives success when nothing is thrown, so each refusal is checked with one
 * comparison.
 */
#include "support/AudioFiles.h"
#include "support/TestSignals.h"

#include <OutputFile.h>
#include <RenderError.h>

#include <gtest/gtest.h>

namespace
{

struct OutputFileTest : ::testing::Test
{
    OutputFileTest() { formats.registerBasicFormats(); }

    juce::AudioFormatManager formats;
    AudioFiles::TemporaryFolder folder;
    const std::vector<float> samples = TestSignals::whiteNoise (1000, 3);
};

ExitCode codeOf (const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const RenderError& error)
    {
        return error.exitCode();
    }
    return ExitCode::success;
}

} // namespace

TEST_F (OutputFileTest, TheOutputAppearsOnlyWhenCommittedWithTheRateAndDepthAskedFor)
{
    const auto output = folder.file ("aligned.wav");
    {
        OutputAudioFile file (formats, output, 44100.0, 24);
        file.write (samples.data(), 600);
        file.write (samples.data() + 600, 400);
        // Before commit the output does not exist, and the folder holds exactly one file, the
        // temporary one.
        EXPECT_FALSE (output.exists());
        EXPECT_EQ (folder.fileNames().size(), 1) << "the temporary file lies beside the output";
        file.commit();
    }

    EXPECT_EQ (folder.fileNames(), juce::StringArray ("aligned.wav"));
    const auto written = AudioFiles::read (output);
    EXPECT_EQ (written.sampleRate, 44100.0);
    EXPECT_EQ (written.bitsPerSample, 24u);
    ASSERT_EQ (written.samples.size(), samples.size());
    // 1/8388608 is 2^-23, one step of a 24-bit sample: the most that writing and reading back may
    // move a value.
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR (written.samples[i], samples[i], 1.0 / 8388608.0);
}

TEST_F (OutputFileTest, ThirtyTwoBitOutputIsFloatAndExact)
{
    const auto output = folder.file ("aligned.wav");
    OutputAudioFile file (formats, output, 48000.0, 32);
    file.write (samples.data(), static_cast<int> (samples.size()));
    file.commit();

    const auto written = AudioFiles::read (output);
    EXPECT_TRUE (written.floatingPoint);
    // Exact equality: 32-bit output is stored as float, so every sample reads back unchanged.
    EXPECT_EQ (written.samples, samples);
}

TEST_F (OutputFileTest, AnAbandonedWriteLeavesTheEarlierOutputAndNoTemporaryFile)
{
    const auto output = folder.file ("aligned.wav");
    output.replaceWithText ("earlier result");
    {
        OutputAudioFile file (formats, output, 48000.0, 16);
        file.write (samples.data(), 500);
    }
    // The file went out of scope without commit, so the earlier output is untouched and the
    // temporary file is gone.
    EXPECT_EQ (output.loadFileAsString(), "earlier result");
    EXPECT_EQ (folder.fileNames(), juce::StringArray ("aligned.wav"));
}

TEST_F (OutputFileTest, OutputsThatCannotBeWrittenAreRefusedBeforeAnythingIsRendered)
{
    // Each of these is refused by the constructor: an unsupported extension, no extension, a
    // folder that does not exist, and FLAC at 32 bits. None of them leaves a file behind.
    EXPECT_EQ (codeOf ([&] { OutputAudioFile (formats, folder.file ("aligned.mp4"), 48000.0, 24); }), ExitCode::cannotCreate);
    EXPECT_EQ (codeOf ([&] { OutputAudioFile (formats, folder.file ("aligned"), 48000.0, 24); }), ExitCode::cannotCreate);
    EXPECT_EQ (codeOf ([&] { OutputAudioFile (formats, folder.file ("missing/aligned.wav"), 48000.0, 24); }), ExitCode::cannotCreate);
    EXPECT_EQ (codeOf ([&] { OutputAudioFile (formats, folder.file ("aligned.flac"), 48000.0, 32); }), ExitCode::cannotCreate);
    EXPECT_EQ (folder.fileNames().size(), 0);
}

TEST_F (OutputFileTest, AStateFileIsReplacedWholeOrNotAtAll)
{
    const auto state = folder.file ("render.state");
    state.replaceWithText ("old");
    // 9 is the length of "new state". The old text is replaced whole and no temporary file
    // remains.
    replaceFileSafely (state, juce::MemoryBlock ("new state", 9));
    EXPECT_EQ (state.loadFileAsString(), "new state");
    EXPECT_EQ (folder.fileNames(), juce::StringArray ("render.state"));

    // A state file in a folder that does not exist fails with cannotCreate, like an audio output.
    EXPECT_EQ (codeOf ([&] { replaceFileSafely (folder.file ("missing/render.state"), juce::MemoryBlock ("x", 1)); }),
               ExitCode::cannotCreate);
}
