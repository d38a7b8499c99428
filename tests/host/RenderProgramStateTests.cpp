// The AudioSuite workflow's memory: a state saved by one render gives the next render the
// same settings, whichever build renders.

#include "RenderProgramFixture.h"

using namespace RenderProgramFixture;

// The three pairs form a cycle, so each build saves a state once and restores one once.
TEST_F (RenderProgramTest, AStateSavedByOneRenderGivesTheNextRenderTheSameSettingsThroughAnyBuild)
{
    // One normal-polarity pair with a 12-sample delay serves every case.
    makePair (12.0, 1.0f);
    struct Case { const char* saving; const char* restoring; };
    for (const auto c : { Case { "vst3", "lv2" }, Case { "lv2", "direct" }, Case { "direct", "vst3" } })
    {
        const auto state = folder.file (juce::String (c.saving) + ".state").getFullPathName();
        // The saving render sets mode, trim, forced polarity, phase and language together, then
        // writes them into the state file.
        const auto first = render (c.saving, "first.wav", { "--mode", "music", "--trim", "-1.5", "--polarity", "inverted",
                                                            "--phase", "40", "--language", "en", "--state-out", state });
        // Only --state-in is given, so every setting the report shows must have come from the
        // state.
        const auto second = render (c.restoring, "second.wav", { "--state-in", state });
        const auto context = juce::String (c.saving) + " to " + c.restoring;

        const auto firstReport = juce::JSON::parse (first.out), secondReport = juce::JSON::parse (second.out);
        EXPECT_EQ (secondReport["mode"].toString(), "music") << context;
        EXPECT_DOUBLE_EQ (static_cast<double> (secondReport["trimMs"]), -1.5) << context;
        // The pair's real polarity is normal, so an applied -1 can only come from the inverted
        // setting that was restored.
        EXPECT_TRUE (static_cast<bool> (secondReport["polarityForced"])) << context;
        EXPECT_EQ (static_cast<int> (secondReport["appliedPolarity"]), -1) << context;
        EXPECT_DOUBLE_EQ (static_cast<double> (secondReport["phasePercent"]), 40.0) << context;
        EXPECT_EQ (secondReport["language"].toString(), "en") << context;
        EXPECT_EQ (secondReport["status"], firstReport["status"]) << context;

        // first.wav and second.wav are overwritten on each pass, so each comparison covers only
        // the current pair of builds.
        juce::MemoryBlock firstBits, secondBits;
        folder.file ("first.wav").loadFileAsData (firstBits);
        folder.file ("second.wav").loadFileAsData (secondBits);
        // Both renders use the same input pair and the same settings, so their files must match
        // bit for bit even though different builds produced them.
        EXPECT_TRUE (firstBits == secondBits) << context << ": the same settings render the same output";
    }
}
