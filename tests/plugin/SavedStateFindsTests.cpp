#include "fuzz/StateRoundTrip.h"
#include "support/JuceTestEnvironment.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

// Saved blocks that once crashed or hung the plug-in (damaged projects, and what the fuzzer
// found), each restored through the processor as its own test: CTest's time limit fails a hang.
namespace
{
std::vector<std::filesystem::path> finds()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator (VESKAR_STATE_FINDS_DIR))
        files.push_back (entry.path());
    std::sort (files.begin(), files.end());
    return files;
}

class SavedStateFind : public ::testing::TestWithParam<std::filesystem::path>
{
};

std::string testName (const ::testing::TestParamInfo<std::filesystem::path>& info)
{
    auto name = info.param.stem().string();
    for (auto& c : name)
        if (! std::isalnum (static_cast<unsigned char> (c)))
            c = '_';
    return name;
}
} // namespace

TEST_P (SavedStateFind, restoresWithoutCrashOrHangAndRoundTrips)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (juce::File (GetParam().string()).loadFileAsData (block)) << GetParam();
    EXPECT_EQ (StateRoundTrip::faultIn (block.getData(), block.getSize()), "");
}

INSTANTIATE_TEST_SUITE_P (Kept, SavedStateFind, ::testing::ValuesIn (finds()), testName);
