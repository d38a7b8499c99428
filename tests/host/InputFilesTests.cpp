/*
 * Tests openInputPair and checkNotAnInput. The fixture registers the basic audio formats, then
 * provides a temporary folder and a 4800-sample noise signal, and each test writes the files it
 * needs into that folder. A refusal comes back as a RenderError. The tests match its exit code,
 * and check that its message names the role (target or reference), the full path and the rule that
 * was broken.
 */
#include "support/AudioFiles.h"
#include "support/TestSignals.h"

#include <InputFiles.h>
#include <RenderError.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct InputFilesTest : ::testing::Test
{
    // The formats must be registered before any file is opened, or the manager has no reader for
    // WAV or FLAC.
    InputFilesTest() { formats.registerBasicFormats(); }

    /** Opens the pair and returns the error it raised (exit code and message). */
    std::pair<ExitCode, std::string> refusal (const juce::File& target, const juce::File& reference)
    {
        // When nothing is thrown the result is ExitCode::success with an empty message, so a case
        // that should fail but opens shows up as a code mismatch.
        try
        {
            openInputPair (formats, target, reference);
        }
        catch (const RenderError& error)
        {
            return { error.exitCode(), error.what() };
        }
        return { ExitCode::success, "" };
    }

    juce::AudioFormatManager formats;
    AudioFiles::TemporaryFolder folder;
    // 4800 samples, the length the first test expects the opened pair to report.
    const std::vector<float> speechLike = TestSignals::whiteNoise (4800, 1);
};

} // namespace

TEST_F (InputFilesTest, MonoFilesOfOneRateOpenWhateverTheirFormatsAndLengths)
{
    AudioFiles::writeMono (folder.file ("lav.wav"), speechLike, 48000.0, 24);
    AudioFiles::writeMono (folder.file ("boom.flac"), TestSignals::whiteNoise (1000, 2), 48000.0, 16);

    // The pair's length is the target's 4800 samples, although the reference holds only 1000: a
    // shorter reference is accepted, and so are different formats and bit depths (24 and 16).
    const auto inputs = openInputPair (formats, folder.file ("lav.wav"), folder.file ("boom.flac"));
    EXPECT_EQ (inputs.sampleRate(), 48000.0);
    EXPECT_EQ (inputs.length(), 4800);
    EXPECT_EQ (inputs.reference->lengthInSamples, 1000);
}

TEST_F (InputFilesTest, EachUnusableInputIsRefusedWithItsRoleItsPathAndTheRuleItBreaks)
{
    AudioFiles::writeMono (folder.file ("lav.wav"), speechLike, 48000.0);
    AudioFiles::writeMono (folder.file ("boom.wav"), speechLike, 48000.0);
    AudioFiles::writeMono (folder.file ("boom44.wav"), speechLike, 44100.0);
    AudioFiles::write (folder.file ("stereo.wav"), { speechLike, speechLike }, 48000.0);
    // A WAV with a header and no samples: it opens as audio but must be refused for holding
    // nothing.
    AudioFiles::writeMono (folder.file ("empty.wav"), {}, 48000.0);
    folder.file ("notes.wav").replaceWithText ("not audio at all\n");
    AudioFiles::writeMono (folder.file ("locked.wav"), speechLike, 48000.0);
    // Mode 0 removes every permission, so the file exists but cannot be read, which is a different
    // error from a missing file.
    folder.file ("locked.wav").setReadOnly (true);
    ::chmod (folder.file ("locked.wav").getFullPathName().toRawUTF8(), 0);

    struct Case
    {
        const char* target;
        const char* reference;
        ExitCode code;
        std::string expected;
    };
    // Some cases expect the whole message with role and full path, others only the phrase that
    // tells them apart; either way the expected text is searched for as a substring.
    const std::vector<Case> cases {
        { "missing.wav", "boom.wav", ExitCode::noInput, "target file '" + folder.file ("missing.wav").getFullPathName().toStdString() + "' does not exist" },
        { "lav.wav", "missing.wav", ExitCode::noInput, "reference file '" + folder.file ("missing.wav").getFullPathName().toStdString() + "' does not exist" },
        { "notes.wav", "boom.wav", ExitCode::dataError, "is not an audio file this program reads" },
        { "lav.wav", "stereo.wav", ExitCode::dataError, "reference file '" + folder.file ("stereo.wav").getFullPathName().toStdString() + "' has 2 channels; only mono files are accepted" },
        { "stereo.wav", "boom.wav", ExitCode::dataError, "has 2 channels" },
        { "empty.wav", "boom.wav", ExitCode::dataError, "target file '" + folder.file ("empty.wav").getFullPathName().toStdString() + "' holds no samples" },
        { "lav.wav", "empty.wav", ExitCode::dataError, "holds no samples" },
        { "lav.wav", "boom44.wav", ExitCode::dataError, "the target is at 48000 Hz but the reference at 44100 Hz" },
    };

    for (const auto& c : cases)
    {
        const auto [code, message] = refusal (folder.file (c.target), folder.file (c.reference));
        EXPECT_EQ (code, c.code) << c.target << " + " << c.reference << ": " << message;
        EXPECT_NE (message.find (c.expected), std::string::npos) << message;
    }

    if (::geteuid() != 0) // root reads whatever the permissions say
    {
        const auto [code, message] = refusal (folder.file ("locked.wav"), folder.file ("boom.wav"));
        EXPECT_EQ (code, ExitCode::noInput);
        EXPECT_NE (message.find ("cannot be read"), std::string::npos) << message;
    }
}

// checkNotAnInput must see through every alias of an input: the file itself, a path through
// sub/.., a symbolic link to the file, a path through a symbolic link to the folder, and a hard
// link, which has no link to follow and shares the file's inode.
TEST_F (InputFilesTest, AFileToBeWrittenMayNotBeAnInputUnderAnyName)
{
    AudioFiles::writeMono (folder.file ("lav.wav"), speechLike, 48000.0);
    AudioFiles::writeMono (folder.file ("boom.wav"), speechLike, 48000.0);
    const auto lav = folder.file ("lav.wav");
    const auto boom = folder.file ("boom.wav");

    // sub is created so that sub/../lav.wav passes through a directory that really exists.
    folder.file ("sub").createDirectory();
    lav.createSymbolicLink (folder.file ("link.wav"), true);
    folder.path().createSymbolicLink (folder.file ("folderlink"), true);
    ::link (boom.getFullPathName().toRawUTF8(), folder.file ("hard.wav").getFullPathName().toRawUTF8());

    for (const auto& same : { lav, boom, folder.file ("sub/../lav.wav"), folder.file ("link.wav"),
                              folder.file ("folderlink/boom.wav"), folder.file ("hard.wav") })
    {
        try
        {
            checkNotAnInput (same, "output", lav, boom);
            ADD_FAILURE() << "accepted " << same.getFullPathName();
        }
        catch (const RenderError& error)
        {
            EXPECT_EQ (error.exitCode(), ExitCode::dataError);
            EXPECT_NE (std::string (error.what()).find ("write to another path"), std::string::npos);
        }
    }

    // A new name, and a file with an input's name in another folder, are both accepted: the file's
    // identity is refused, not its name.
    EXPECT_NO_THROW (checkNotAnInput (folder.file ("aligned.wav"), "output", lav, boom));
    EXPECT_NO_THROW (checkNotAnInput (folder.file ("sub/lav.wav"), "output", lav, boom));
}
