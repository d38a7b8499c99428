// The render program's answer to bad input: a one-line message, its exit code, no output file
// left behind and the inputs untouched.

#include "support/AudioFiles.h"
#include "support/RenderProgram.h"
#include "support/StateContainer.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace
{

// Fixture that fills a work folder with good, wrong and deliberately broken inputs before each
// test, and can list that folder's files with their bytes so a test can prove a failed render
// changed nothing.
struct RenderProgramErrorTest : ::testing::Test
{
    RenderProgramErrorTest()
    {
        // The work folder must exist first, because every file below is written into it through
        // file().
        files.file ("work").createDirectory();
        // lav and boom are short noise bursts with different seeds, so any pair of them is a valid
        // mono input at the same rate.
        AudioFiles::writeMono (file ("lav.wav"), TestSignals::whiteNoise (4800, 1), 48000.0);
        AudioFiles::writeMono (file ("boom.wav"), TestSignals::whiteNoise (4800, 2), 48000.0);
        // boom44 holds the same noise as boom and differs only in its sample rate, so the rate
        // check alone can reject it.
        AudioFiles::writeMono (file ("boom44.wav"), TestSignals::whiteNoise (4800, 2), 44100.0);
        AudioFiles::write (file ("stereo.wav"), { TestSignals::whiteNoise (4800, 3), TestSignals::whiteNoise (4800, 4) }, 48000.0);
        // A valid WAV with zero samples, used on either side to trigger the empty-input message.
        AudioFiles::writeMono (file ("empty.wav"), {}, 48000.0);
        // Text under a .wav name, so only the content, not the extension, can reveal it is not
        // audio.
        file ("notes.wav").replaceWithText ("these are notes, not audio\n");
        file ("not.state").replaceWithText ("not a state\n");
        // Parses, but the plug-in refuses it (an attribute given twice): never rendered as if restored.
        const auto refused = StateContainer::aroundBytes (
            "<VeskarState><PARAM id=\"polarityMode\" value=\"1\" value=\"2\"/></VeskarState>");
        // The state container around these bytes is well formed, so a rejection must come from the
        // plug-in refusing the content rather than from the container being unreadable.
        file ("refused.state").replaceWithData (refused.getData(), refused.getSize());
        // A file already sits at the usual output name; each failing case must leave this earlier
        // result byte for byte as it was.
        file ("aligned.wav").replaceWithText ("an earlier result");
        // lav-link.wav is a link to lav.wav, so naming it as the output must still be recognised
        // as writing over the target.
        file ("lav.wav").createSymbolicLink (file ("lav-link.wav"), true);

        // Hostile files: a header cut short, a header with another magic, data cut short of
        // what the header declares, no channels, eight channels, and a folder named like a file.
        AudioFiles::write (file ("eight.wav"), std::vector<std::vector<float>> (8, TestSignals::whiteNoise (480, 5)), 48000.0);
        juce::MemoryBlock lav;
        // The written lav file is the source of every edited copy below.
        file ("lav.wav").loadFileAsData (lav);
        // Copies the first min(size, length of lav) bytes of lav, overwrites bytes from offset at
        // with the given ones, and writes the result; an empty byte list makes it a plain
        // truncation.
        const auto writeEdited = [&] (const char* name, std::size_t size, std::size_t at, std::initializer_list<unsigned char> bytes)
        {
            juce::MemoryBlock edited (lav.getData(), std::min (size, lav.getSize()));
            std::size_t i = at;
            for (const auto byte : bytes)
                static_cast<unsigned char*> (edited.getData())[i++] = byte;
            file (name).replaceWithData (edited.getData(), edited.getSize());
        };
        // Only 30 bytes survive, which ends the file before a RIFF header and a complete fmt chunk
        // (at least 36 bytes) can fit.
        writeEdited ("header-cut.wav", 30, 0, {});
        // Bytes 8 to 11 of a RIFF file hold the form type, so replacing them keeps the length but
        // breaks the format tag.
        writeEdited ("header-corrupt.wav", lav.getSize(), 8, { 'X', 'X', 'X', 'X' });
        // Dropping the last 1000 bytes leaves the data chunk's declared size larger than what
        // remains.
        writeEdited ("data-cut.wav", lav.getSize() - 1000, 0, {});
        // The channel count sits 10 bytes into the "fmt " chunk.
        const auto* bytes = static_cast<const char*> (lav.getData());
        // std::search returns the end pointer when "fmt " is absent, so fmt then equals the file
        // size.
        const auto fmt = static_cast<std::size_t> (std::search (bytes, bytes + lav.getSize(), "fmt ", "fmt " + 4) - bytes);
        // This guard covers both a missing chunk and one too close to the end for the two-byte
        // write at fmt + 10.
        if (fmt + 12 >= lav.getSize())
            throw std::runtime_error ("the written WAV has no fmt chunk");
        // The fmt chunk id (4 bytes), its size (4) and the format tag (2) come before the channel
        // count, so offset fmt + 10 sets it to zero.
        writeEdited ("no-channels.wav", lav.getSize(), fmt + 10, { 0, 0 });
        // A directory named like a WAV file; snapshot() lists files only, so it never appears in
        // the comparison.
        files.file ("work").getChildFile ("folder.wav").createDirectory();
    }

    // Resolves a name inside the work folder; names such as missing.wav simply give paths to files
    // that do not exist.
    juce::File file (const char* name) const { return files.file ("work").getChildFile (name); }

    /** Every file of the work folder with its content. */
    std::map<juce::String, juce::MemoryBlock> snapshot() const
    {
        std::map<juce::String, juce::MemoryBlock> contents;
        // Non-recursive and files only, so the map holds exactly the work folder's own files.
        for (const auto& f : files.file ("work").findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock block;
            // A link is recorded with an empty block: its name still counts, while its target's
            // bytes are already covered by lav.wav.
            if (! f.isSymbolicLink())
                f.loadFileAsData (block);
            // Keying by file name makes the map comparison independent of listing order and
            // catches any file added or removed.
            contents[f.getFileName()] = block;
        }
        return contents;
    }

    AudioFiles::TemporaryFolder files;
};

} // namespace

// Every case has to fail with its own exit code and message, print nothing on standard output, and
// leave the work folder's files exactly as they were.
TEST_F (RenderProgramErrorTest, EachBadInputGetsItsMessageAndExitCodeAndChangesNoFile)
{
    struct Case
    {
        std::vector<juce::String> arguments;
        int exitCode;
        const char* message;
    };
    // Full path of a name in the work folder.
    const auto path = [this] (const char* name) { return file (name).getFullPathName(); };
    // Builds a direct-build command from work-folder names, with any extra options appended after
    // the required ones.
    const auto render = [&] (const char* target, const char* reference, const char* output,
                             std::initializer_list<juce::String> extra = {})
    {
        std::vector<juce::String> arguments { "--target", path (target), "--reference", path (reference),
                                              "--output", path (output), "--build", "direct" };
        arguments.insert (arguments.end(), extra);
        return arguments;
    };

    // The codes group the failures: 66 for an input that is absent or a folder, 65 for content
    // that is unreadable or unsuitable, 73 for an output that cannot be created, 64 for an option
    // value out of range, and 69 for a missing plug-in bundle; the /proc and --plugin cases are
    // written out by hand because render() cannot express them.
    const std::vector<Case> cases {
        { render ("missing.wav", "boom.wav", "aligned.wav"), 66, "target file '" },
        { render ("lav.wav", "missing.wav", "aligned.wav"), 66, "does not exist" },
        { render ("notes.wav", "boom.wav", "aligned.wav"), 65, "is not an audio file this program reads" },
        { render ("lav.wav", "stereo.wav", "aligned.wav"), 65, "has 2 channels; only mono files are accepted" },
        { render ("stereo.wav", "boom.wav", "aligned.wav"), 65, "has 2 channels" },
        { render ("lav.wav", "boom44.wav", "aligned.wav"), 65, "same sample rate" },
        { render ("empty.wav", "boom.wav", "aligned.wav"), 65, "holds no samples" },
        { render ("lav.wav", "empty.wav", "aligned.wav"), 65, "holds no samples" },
        { render ("lav.wav", "boom.wav", "lav.wav"), 65, "is the target file" },
        { render ("lav.wav", "boom.wav", "boom.wav"), 65, "is the reference file" },
        { render ("lav.wav", "boom.wav", "lav-link.wav"), 65, "is the target file" },
        { render ("lav.wav", "boom.wav", "aligned.wav", { "--state-out", path ("boom.wav") }), 65, "is the reference file" },
        { render ("header-cut.wav", "boom.wav", "aligned.wav"), 65, "is not an audio file this program reads" },
        { render ("lav.wav", "header-corrupt.wav", "aligned.wav"), 65, "is not an audio file this program reads" },
        { render ("data-cut.wav", "boom.wav", "aligned.wav"), 65, "declares more samples than it holds" },
        { render ("lav.wav", "no-channels.wav", "aligned.wav"), 65, "is not an audio file this program reads" },
        { render ("eight.wav", "boom.wav", "aligned.wav"), 65, "has 8 channels; only mono files are accepted" },
        { render ("folder.wav", "boom.wav", "aligned.wav"), 66, "is a folder, not a file" },
        { { "--target", path ("lav.wav"), "--reference", path ("boom.wav"), "--output", "/proc/aligned.wav", "--build", "direct" },
          73, "its folder is not writable" },
        { render ("lav.wav", "boom.wav", "aligned.mp9"), 73, "names no audio format" },
        { render ("lav.wav", "boom.wav", "missing/aligned.wav"), 73, "folder does not exist" },
        { render ("lav.wav", "boom.wav", "aligned.wav", { "--state-in", path ("missing.state") }), 66, "state file" },
        { render ("lav.wav", "boom.wav", "aligned.wav", { "--state-in", path ("not.state") }), 65, "is not a state saved by Quorlin Tessary" },
        { render ("lav.wav", "boom.wav", "aligned.wav", { "--state-in", path ("refused.state") }), 65, "is not a state saved by Quorlin Tessary" },
        { render ("lav.wav", "boom.wav", "aligned.wav", { "--trim", "25" }), 64, "--trim must lie between -20 and 20" },
        { { "--target", path ("lav.wav"), "--reference", path ("boom.wav"), "--output", path ("aligned.wav"),
            "--plugin", path ("missing.vst3") },
          69, "no VST3 bundle at" },
    };

    // Taken once, so each case is compared with the untouched starting folder; a file left behind
    // by one case makes every later case fail too.
    const auto before = snapshot();
    for (const auto& c : cases)
    {
        const auto result = RenderProgram::run (c.arguments, files.path());
        // The full command line goes into every failure message so the failing case can be
        // reproduced.
        const auto command = juce::StringArray (c.arguments.data(), static_cast<int> (c.arguments.size())).joinIntoString (" ");
        EXPECT_EQ (result.exitCode, c.exitCode) << command << "\n" << result.err;
        EXPECT_TRUE (result.err.startsWith ("quorlin-render: ")) << result.err;
        EXPECT_TRUE (result.err.contains (c.message)) << command << "\n" << result.err;
        // trimEnd allows one trailing newline, and any other newline fails the check, so the
        // message has to be a single line.
        EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << "one line: " << result.err;
        EXPECT_TRUE (result.out.isEmpty()) << result.out;
        // std::map equality compares both the names and the bytes of every file.
        EXPECT_EQ (snapshot(), before) << command << ": a file was changed, added or left behind";
    }
}

// --help is the one argument list without inputs that must succeed.
TEST_F (RenderProgramErrorTest, HelpPrintsTheUsageAndSucceeds)
{
    const auto result = RenderProgram::run ({ "--help" }, files.path());
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.out.contains ("--target LAV --reference BOOM --output OUT"));
    // Either wording is accepted, as long as the usage text mentions the mono-only rule.
    EXPECT_TRUE (result.out.contains ("only mono") || result.out.contains ("more than one")) << result.out;
}
