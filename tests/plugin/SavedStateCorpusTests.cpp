#include "fuzz/StateRoundTrip.h"
#include "support/JuceTestEnvironment.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

// Saved blocks replayed through the processor in the ordinary build, so the properties the fuzz
// target checks hold without clang as well: the fuzzer's corpus (real saved blocks and what it
// kept), and the blocks that once crashed or hung the plug-in (damaged projects, and what the
// fuzzer found), each of those a test of its own so that CTest's time limit fails a hang.
namespace
{
std::vector<juce::File> blocksIn (const char* folder)
{
    auto files = juce::File (folder).findChildFiles (juce::File::findFiles, false);
    files.sort();
    return { files.begin(), files.end() };
}

std::string faultIn (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        return "cannot read " + file.getFullPathName().toStdString();
    return StateRoundTrip::faultIn (block.getData(), block.getSize());
}

class SavedStateFind : public ::testing::TestWithParam<juce::File>
{
};

std::string testName (const ::testing::TestParamInfo<juce::File>& info)
{
    auto name = info.param.getFileNameWithoutExtension().toStdString();
    for (auto& c : name)
        if (! std::isalnum (static_cast<unsigned char> (c)))
            c = '_';
    return name;
}
} // namespace

TEST (SavedStateCorpus, everyKeptBlockRestoresSafelyAndRoundTrips)
{
    const auto files = blocksIn (VESKAR_STATE_CORPUS_DIR);
    ASSERT_FALSE (files.empty()) << VESKAR_STATE_CORPUS_DIR;
    for (const auto& file : files)
        EXPECT_EQ (faultIn (file), "") << file.getFileName();
}

TEST_P (SavedStateFind, restoresWithoutCrashOrHangAndRoundTrips)
{
    EXPECT_EQ (faultIn (GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P (Kept, SavedStateFind, ::testing::ValuesIn (blocksIn (VESKAR_STATE_FINDS_DIR)), testName);
