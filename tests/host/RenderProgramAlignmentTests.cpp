// The render program end to end, through each build of the plug-in: the output lines up with
// the reference, the builds agree to the bit, and a saved state carries the settings to the
// next render.

#include "support/AudioFiles.h"
#include "support/RenderProgram.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr std::size_t length = 4 * 48000;
// From here on the aligner has locked (dialogue acquires within 1.625 s) and its crossfade is over.
constexpr std::size_t lockedFrom = 120000;

/** The lag of `signal` against `reference` over [from, to) with the most correlation, refined
    to a fraction of a sample by a parabola through the peak, and the normalised correlation
    there (negative when the signal is inverted). A positive lag means the signal is late. */
struct Lag
{
    double samples = 0.0;
    double correlation = 0.0;
};

Lag lagOf (const std::vector<float>& signal, const std::vector<float>& reference, std::size_t from, std::size_t to)
{
    constexpr int maxLag = 64;
    const auto correlationAt = [&] (int lag)
    {
        double sum = 0.0, energySignal = 0.0, energyReference = 0.0;
        for (auto n = from; n < to; ++n)
        {
            const auto r = reference[n];
            const auto s = signal[static_cast<std::size_t> (static_cast<std::int64_t> (n) + lag)];
            sum += static_cast<double> (r) * s;
            energySignal += static_cast<double> (s) * s;
            energyReference += static_cast<double> (r) * r;
        }
        return sum / std::sqrt (energySignal * energyReference + 1e-30);
    };

    int best = 0;
    double bestMagnitude = -1.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
        if (const auto magnitude = std::abs (correlationAt (lag)); magnitude > bestMagnitude)
        {
            bestMagnitude = magnitude;
            best = lag;
        }

    const auto sign = correlationAt (best) < 0.0 ? -1.0 : 1.0;
    const auto left = sign * correlationAt (best - 1), centre = sign * correlationAt (best), right = sign * correlationAt (best + 1);
    const auto curvature = left - 2.0 * centre + right;
    const auto offset = curvature < 0.0 ? 0.5 * (left - right) / curvature : 0.0;
    return { best + offset, sign * centre };
}

struct RenderProgramTest : ::testing::Test
{
    /** Writes a boom of smooth noise and a lav that is the boom arriving `delaySamples` later,
        with the given polarity; both as 32-bit float, so the output is 32-bit float too and
        every bit of it can be compared. */
    void makePair (double delaySamples, float polarity)
    {
        boom = TestSignals::smoothNoise (length, 11);
        const auto lav = TestSignals::delayed (boom, delaySamples, polarity);
        AudioFiles::writeMono (folder.file ("lav.wav"), lav, sampleRate, 32);
        AudioFiles::writeMono (folder.file ("boom.wav"), boom, sampleRate, 32);
    }

    RenderProgram::Result render (const char* build, const char* output, std::initializer_list<juce::String> extra = {})
    {
        std::vector<juce::String> arguments { "--target", folder.file ("lav.wav").getFullPathName(),
                                              "--reference", folder.file ("boom.wav").getFullPathName(),
                                              "--output", folder.file (output).getFullPathName(),
                                              "--build", build, "--json" };
        arguments.insert (arguments.end(), extra);
        auto result = RenderProgram::run (arguments, folder.path());
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return result;
    }

    std::vector<float> samplesOf (const char* output) const
    {
        return AudioFiles::read (folder.file (output)).samples;
    }

    AudioFiles::TemporaryFolder folder;
    std::vector<float> boom;
};

} // namespace

TEST_F (RenderProgramTest, AfterTheLockTheOutputLinesUpWithTheReferenceForBothPolaritiesAndFractionalDelays)
{
    struct Case { double delay; float polarity; };
    for (const auto c : { Case { 37.0, 1.0f }, Case { 52.4, -1.0f }, Case { 23.7, 1.0f }, Case { -18.3, -1.0f } })
    {
        makePair (c.delay, c.polarity);
        const auto result = render ("direct", "aligned.wav");
        const auto report = juce::JSON::parse (result.out);

        EXPECT_NEAR (static_cast<double> (report["refinedDelaySamples"]), c.delay, 0.5) << result.out;
        EXPECT_EQ (static_cast<int> (report["polarity"]), c.polarity < 0 ? -1 : 1) << result.out;
        EXPECT_GT (static_cast<double> (report["matchScore"]), 0.5);

        const auto output = samplesOf ("aligned.wav");
        ASSERT_EQ (output.size(), length) << "the output has the target's length";
        const auto lag = lagOf (output, boom, lockedFrom, length - 100);
        EXPECT_LT (std::abs (lag.samples), 0.5) << "delay " << c.delay << ": output lags the reference by " << lag.samples;
        EXPECT_GT (lag.correlation, 0.9) << "delay " << c.delay << ": the polarity is corrected";
    }
}

TEST_F (RenderProgramTest, ASecondRenderWithATrimMovesTheOutputByExactlyTheTrim)
{
    makePair (31.6, -1.0f);
    const auto state = folder.file ("first.state").getFullPathName();
    render ("direct", "first.wav", { "--phase", "0", "--state-out", state });
    const auto second = render ("direct", "second.wav", { "--state-in", state, "--trim", "0.5" }); // 24 samples
    EXPECT_DOUBLE_EQ (static_cast<double> (juce::JSON::parse (second.out)["trimMs"]), 0.5);
    EXPECT_DOUBLE_EQ (static_cast<double> (juce::JSON::parse (second.out)["phasePercent"]), 0.0) << "kept from the state";

    const auto first = samplesOf ("first.wav");
    const auto trimmed = samplesOf ("second.wav");
    ASSERT_EQ (trimmed.size(), first.size());
    // The trim reads the target 24 samples later: what the first render wrote at n + 24, the
    // second writes at n.
    for (auto n = lockedFrom; n < length - 100; ++n)
        ASSERT_NEAR (trimmed[n], first[n + 24], 1e-6f) << "sample " << n;

    EXPECT_NEAR (lagOf (trimmed, boom, lockedFrom, length - 100).samples, -24.0, 0.5);
}

TEST_F (RenderProgramTest, TheVst3TheLv2AndTheLinkedProcessorWriteTheSameBits)
{
    makePair (45.3, -1.0f);
    const auto direct = render ("direct", "direct.wav");
    const auto vst3 = render ("vst3", "vst3.wav");
    const auto lv2 = render ("lv2", "lv2.wav");

    juce::MemoryBlock directBits, vst3Bits, lv2Bits;
    folder.file ("direct.wav").loadFileAsData (directBits);
    folder.file ("vst3.wav").loadFileAsData (vst3Bits);
    folder.file ("lv2.wav").loadFileAsData (lv2Bits);
    EXPECT_GT (directBits.getSize(), length * 4);
    EXPECT_TRUE (vst3Bits == directBits);
    EXPECT_TRUE (lv2Bits == directBits);

    const auto report = juce::JSON::parse (direct.out);
    for (const auto* other : { &vst3, &lv2 })
    {
        const auto otherReport = juce::JSON::parse (other->out);
        for (const auto* key : { "delaySamples", "refinedDelaySamples", "matchScore", "polarity", "status", "latencySamples" })
            EXPECT_EQ (otherReport[key], report[key]) << key;
    }
    EXPECT_EQ (static_cast<int> (report["latencySamples"]), 8048);
}

TEST_F (RenderProgramTest, AStateSavedByOneRenderGivesTheNextRenderTheSameSettings)
{
    makePair (12.0, 1.0f);
    for (const auto* build : { "vst3", "lv2", "direct" })
    {
        const auto state = folder.file (juce::String (build) + ".state").getFullPathName();
        const auto first = render (build, "first.wav", { "--mode", "music", "--trim", "-1.5", "--polarity", "inverted",
                                                         "--phase", "40", "--language", "en", "--state-out", state });
        const auto second = render (build, "second.wav", { "--state-in", state });

        const auto firstReport = juce::JSON::parse (first.out), secondReport = juce::JSON::parse (second.out);
        for (const auto* key : { "mode", "trimMs", "polarityForced", "appliedPolarity", "phasePercent", "language" })
            EXPECT_EQ (secondReport[key], firstReport[key]) << build << ": " << key;
        EXPECT_EQ (secondReport["mode"].toString(), "music");
        EXPECT_DOUBLE_EQ (static_cast<double> (secondReport["trimMs"]), -1.5);
        EXPECT_EQ (static_cast<int> (secondReport["appliedPolarity"]), -1);
        EXPECT_DOUBLE_EQ (static_cast<double> (secondReport["phasePercent"]), 40.0);
        EXPECT_EQ (secondReport["language"].toString(), "en");

        juce::MemoryBlock firstBits, secondBits;
        folder.file ("first.wav").loadFileAsData (firstBits);
        folder.file ("second.wav").loadFileAsData (secondBits);
        EXPECT_TRUE (firstBits == secondBits) << build << ": the same settings render the same output";
    }
}

TEST_F (RenderProgramTest, AStateFromAnotherBuildIsRefused)
{
    makePair (12.0, 1.0f);
    const auto state = folder.file ("direct.state").getFullPathName();
    render ("direct", "first.wav", { "--state-out", state });

    const auto result = RenderProgram::run ({ "--target", folder.file ("lav.wav").getFullPathName(),
                                              "--reference", folder.file ("boom.wav").getFullPathName(),
                                              "--output", folder.file ("second.wav").getFullPathName(),
                                              "--state-in", state },
                                            folder.path());
    EXPECT_EQ (result.exitCode, 65);
    EXPECT_TRUE (result.err.contains ("is not a state saved by the VST3 build")) << result.err;
    EXPECT_FALSE (folder.file ("second.wav").exists());
}
