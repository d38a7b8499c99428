// The plug-in in a real DAW: Debian's Ardour 7, headless, set up as the README's "In a DAW"
// section tells a user. Ardour compensates the plug-in's latency on the track it sits on but
// feeds its side-chain late by exactly that latency; a key-only copy of the boom, trimmed at its
// start by the latency, meets the lav again. Each case renders once in Ardour (about ten seconds)
// and compares with what the render program writes.

#include "host/RenderProgramFixture.h"

#include <juce_core/juce_core.h>

#include <iomanip>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr std::size_t length = 8 * 48000;
// A wireless lav: late by 3.6 ms and wired with its polarity inverted.
constexpr int lavDelay = 173;
// Both the render program and Ardour have settled by here.
constexpr std::size_t settledFrom = 3 * 48000;
constexpr std::size_t settledTo = length - 100;

struct PluginFormat
{
    const char* name;
    const char* renderBuild;
    juce::File bundle;
};

PluginFormat formatNamed (const std::string& name)
{
    if (name == "VST3") // the binary sits in Contents/<architecture>-linux inside the bundle
        return { "VST3", "vst3", juce::File (VESKAR_VST3_BINARY_DIR).getParentDirectory().getParentDirectory() };
    return { "LV2", "lv2", juce::File (VESKAR_LV2_BUNDLE) };
}

struct ArdourSessionTest : ::testing::TestWithParam<std::string>
{
    void SetUp() override
    {
        AudioFiles::writeMono (folder.file ("lav.wav"), lav, sampleRate, 32);
        AudioFiles::writeMono (folder.file ("boom.wav"), boom, sampleRate, 32);
    }

    /** Ardour's export of the lav through the plug-in, with the boom on a key-only track that
        feeds the side-chain, its region trimmed at the start by `keyTrim` samples. */
    std::vector<float> renderInArdour (int keyTrim)
    {
        juce::ChildProcess ardour;
        const juce::StringArray command { VESKAR_ARDOUR_RENDER_SCRIPT, format.bundle.getFullPathName(),
                                          folder.file ("ardour").getFullPathName(),
                                          folder.file ("lav.wav").getFullPathName(), folder.file ("boom.wav").getFullPathName(),
                                          juce::String (keyTrim), folder.file ("ardour.wav").getFullPathName() };
        EXPECT_TRUE (ardour.start (command));
        const auto log = ardour.readAllProcessOutput();
        // The output can end before the script has been reaped, and until then the exit code reads 0.
        EXPECT_TRUE (ardour.waitForProcessToFinish (60000));
        EXPECT_EQ (ardour.getExitCode(), 0u) << log;
        std::cout << format.name << ", " << log.fromLastOccurrenceOf ("session: ", true, false).upToFirstOccurrenceOf ("\n", true, false);
        return AudioFiles::read (folder.file ("ardour.wav")).samples;
    }

    struct Rendered
    {
        std::vector<float> samples;
        int latency = -1;
    };

    /** What quorlin-render writes for the lav with `key` on the key input, through the same bundle. */
    Rendered renderWithTheRenderProgram (const std::vector<float>& key)
    {
        AudioFiles::writeMono (folder.file ("key.wav"), key, sampleRate, 32);
        const auto result = RenderProgram::run ({ "--target", folder.file ("lav.wav").getFullPathName(),
                                                  "--reference", folder.file ("key.wav").getFullPathName(),
                                                  "--output", folder.file ("render.wav").getFullPathName(),
                                                  "--build", format.renderBuild, "--plugin", format.bundle.getFullPathName(),
                                                  "--json" },
                                                folder.path());
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return { AudioFiles::read (folder.file ("render.wav")).samples,
                 static_cast<int> (juce::JSON::parse (result.out)["latencySamples"]) };
    }

    void report (const char* what, const RenderProgramFixture::Lag& lag) const
    {
        std::cout << format.name << ", " << what << ": lag " << std::setprecision (3) << lag.samples
                  << ", correlation " << std::setprecision (7) << lag.correlation << '\n';
    }

    const PluginFormat format = formatNamed (GetParam());
    AudioFiles::TemporaryFolder folder;
    const std::vector<float> boom = TestSignals::speechLikeBursts (length, static_cast<int> (sampleRate), 29);
    const std::vector<float> lav = TestSignals::shifted (boom, lavDelay, -1.0f);
};

TEST_P (ArdourSessionTest, TheTrackIsLatencyCompensatedButTheBoomStraightIntoTheSideChainArrivesLateByTheLatency)
{
    const auto latency = renderWithTheRenderProgram (boom).latency;
    ASSERT_EQ (latency, 8048) << "at 48 kHz";

    const auto output = renderInArdour (0);
    ASSERT_EQ (output.size(), length) << "the export covers the session";

    // The key is far outside the search, so the plug-in finds no match and the lav comes out on
    // time, only coloured by the phase stage.
    const auto toLav = RenderProgramFixture::lagOf (output, lav, 64, settledTo);
    report ("boom straight in, output against the lav", toLav);
    EXPECT_EQ (std::lround (toLav.samples), 0) << "the track's latency is compensated";
    EXPECT_GT (toLav.correlation, 0.5);

    // What the render program writes when the key reaches it exactly a latency late. Not closely:
    // with no match the phase stage follows chance estimates, which Ardour's other stream start
    // changes a little; a key one sample earlier or later agrees only to about 0.7.
    const auto lateKey = renderWithTheRenderProgram (TestSignals::shifted (boom, latency)).samples;
    const auto toLateKeyRender = RenderProgramFixture::lagOf (output, lateKey, settledFrom, settledTo);
    report ("boom straight in, output against quorlin-render's with the key late by the latency", toLateKeyRender);
    EXPECT_EQ (std::lround (toLateKeyRender.samples), 0);
    EXPECT_GT (toLateKeyRender.correlation, 0.95);
}

TEST_P (ArdourSessionTest, AKeyOnlyCopyOfTheBoomMovedEarlierByTheLatencyAlignsTheLavAsTheRenderProgramDoes)
{
    const auto [rendered, latency] = renderWithTheRenderProgram (boom);
    ASSERT_EQ (latency, 8048) << "at 48 kHz";

    const auto output = renderInArdour (latency);
    ASSERT_EQ (output.size(), length) << "the export covers the session";

    const auto toBoom = RenderProgramFixture::lagOf (output, boom, settledFrom, settledTo);
    report ("key-only copy moved earlier by the latency, output against the boom", toBoom);
    EXPECT_EQ (std::lround (toBoom.samples), 0) << "lined up with the boom";
    EXPECT_GT (toBoom.correlation, 0.99) << "the polarity is corrected";

    // Not to the bit: Ardour starts the plug-in's stream at another point than the render program.
    const auto toRender = RenderProgramFixture::lagOf (output, rendered, settledFrom, settledTo);
    report ("key-only copy moved earlier by the latency, output against quorlin-render's", toRender);
    EXPECT_EQ (std::lround (toRender.samples), 0);
    EXPECT_GT (toRender.correlation, 0.999);
}

INSTANTIATE_TEST_SUITE_P (Ardour7, ArdourSessionTest, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& info) { return info.param; });

} // namespace
