#include "fuzz/StateRoundTrip.h"
#include "support/JuceTestEnvironment.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// The fuzz target's corpus (real saved blocks and what the fuzzer kept) replayed in the
// ordinary build, so the properties it checks hold without clang as well.
TEST (SavedStateCorpus, everyKeptBlockRestoresSafelyAndRoundTrips)
{
    const juce::File corpus (VESKAR_STATE_CORPUS_DIR);
    const auto files = corpus.findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (files.isEmpty()) << corpus.getFullPathName();

    for (const auto& file : files)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block)) << file.getFileName();
        EXPECT_EQ (StateRoundTrip::faultIn (block.getData(), block.getSize()), "") << file.getFileName();
    }
}
