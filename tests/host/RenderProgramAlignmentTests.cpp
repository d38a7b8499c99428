// The render program end to end: after the lock the output lines up with the reference, a
// trim moves it by exactly the trim, and the three builds write the same bits.

#include "RenderProgramFixture.h"

using namespace RenderProgramFixture;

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
    // With the spectral stage off: at full amount it learns the band phases of the trimmed
    // target anew and pulls a 24-sample trim back by most of a sample.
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

