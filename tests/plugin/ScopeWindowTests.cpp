/*
 * Tests how the processor picks and publishes its scope window: the reference and delayed target
 * samples it holds, the scopeSequence counter, and what copyPublishedScope returns. Blocks go
 * through ProcessorHarness::run, and each test then reads the published fields directly. The tests
 * cover silence, the first window that reaches the output through the delay lines, a loud window
 * being kept, and a fresh prepareToPlay letting any window replace the one held. scopeSequence
 * moves by two for each publication, so a value of 0 means nothing has been published yet.
 */
#include "ProcessorHarness.h"
#include "support/JuceTestEnvironment.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using ProcessorHarness::run;

namespace
{
// The lag, in samples at 48 kHz, between the input and the samples published in the window, as the
// index arithmetic below uses it.
constexpr int alignerLatency48k = 6000;

std::vector<float> slice (const std::vector<float>& s, std::size_t from, std::size_t to)
{
    return { s.begin() + static_cast<std::ptrdiff_t> (from), s.begin() + static_cast<std::ptrdiff_t> (to) };
}

// Only the first `length` samples are read, so the caller must pass a vector at least that long.
float peak (const std::vector<float>& s, std::size_t length)
{
    float p = 0.0f;
    for (std::size_t i = 0; i < length; ++i)
        p = std::max (p, std::abs (s[i]));
    return p;
}
} // namespace

TEST (ScopeWindow, theFirstAudibleFullWindowIsPublishedOldestSampleFirst)
{
    const auto key = TestSignals::whiteNoise (7000, 1);
    const auto target = TestSignals::whiteNoise (7000, 2);
    VeskarAudioProcessor processor;
    processor.prepareToPlay (48000.0, 100);

    // The delay lines hold back the first 6000 samples: until they arrive the window is silent.
    run (processor, slice (target, 0, 6000), slice (key, 0, 6000), 100);
    // No audible sample has come out of the delay yet, so nothing is published and the sequence
    // stays at zero.
    EXPECT_EQ (processor.scopeSequence.load(), 0u);
    EXPECT_EQ (processor.publishedLength, 0);

    run (processor, slice (target, 6000, 6100), slice (key, 6000, 6100), 100);
    // A value of 2 means exactly one window was published.
    EXPECT_EQ (processor.scopeSequence.load(), 2u);
    ASSERT_EQ (processor.publishedLength, 960);
    for (int j = 0; j < 960; ++j)
    {
        // Example: after 6100 samples, j = 0 gives 6100 - 960 + 0 - 6000 = -860, which is still
        // silence, and j = 860 gives source 0. So the first 860 samples are zero and the last 100
        // carry key[0..99], oldest first.
        const int source = 6100 - 960 + j - alignerLatency48k;
        const auto u = static_cast<std::size_t> (j);
        EXPECT_EQ (processor.publishedReference[u], source >= 0 ? key[static_cast<std::size_t> (source)] : 0.0f) << j;
        EXPECT_EQ (processor.publishedTarget[u], source >= 0 ? target[static_cast<std::size_t> (source)] : 0.0f) << j;
    }

    std::vector<float> reference (2000), delayedTarget (2000);
    EXPECT_EQ (processor.copyPublishedScope (reference.data(), delayedTarget.data(), 2000), 960);
    EXPECT_TRUE (std::equal (reference.begin(), reference.begin() + 960, processor.publishedReference.begin()));
    EXPECT_TRUE (std::equal (delayedTarget.begin(), delayedTarget.begin() + 960, processor.publishedTarget.begin()));
    // The copy is limited to the destination's capacity. With room for 2000 it returns the 960
    // held; with room for 100 it returns 100.
    EXPECT_EQ (processor.copyPublishedScope (reference.data(), delayedTarget.data(), 100), 100);
}

TEST (ScopeWindow, digitalSilencePublishesNothing)
{
    VeskarAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const std::vector<float> silence (20000, 0.0f);
    run (processor, silence, silence);
    EXPECT_EQ (processor.scopeSequence.load(), 0u);
    EXPECT_EQ (processor.publishedLength, 0);
    std::vector<float> a (10), b (10);
    // When nothing has been published, the copy returns zero and writes no window.
    EXPECT_EQ (processor.copyPublishedScope (a.data(), b.data(), 10), 0);
}

TEST (ScopeWindow, theLoudestWindowStaysUntilALouderOneArrives)
{
    const auto scaled = [] (std::vector<float> s, float gain) { for (auto& x : s) x *= gain; return s; };
    const auto loud = TestSignals::whiteNoise (24000, 3);
    const auto quiet = scaled (TestSignals::whiteNoise (24000, 4), 0.01f);
    const auto louder = scaled (TestSignals::whiteNoise (24000, 5), 1.9f);

    VeskarAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    run (processor, loud, loud, 256);
    const auto afterLoud = processor.scopeSequence.load();
    EXPECT_GE (afterLoud, 2u);
    EXPECT_EQ (afterLoud % 2, 0u);

    run (processor, quiet, quiet, 256);
    run (processor, quiet, quiet, 256);
    // A 0.01 gain keeps the quiet passage's peak far below the loud one's, so a peak above 0.1 can
    // only come from the loud window still being held.
    EXPECT_GT (peak (processor.publishedReference, 960), 0.1f) << "the quiet passage did not replace it";

    run (processor, louder, louder, 256);
    run (processor, louder, louder, 256);
    EXPECT_GT (processor.scopeSequence.load(), afterLoud);
    EXPECT_EQ (processor.scopeSequence.load() % 2, 0u);
    EXPECT_GT (peak (processor.publishedReference, 960), 0.5f);

    // A new preparation lets any audible window replace the picture, however quiet.
    const auto beforePreparation = processor.scopeSequence.load();
    processor.prepareToPlay (48000.0, 256);
    run (processor, quiet, quiet, 256);
    // Written as a comparison because the unsigned difference must show at least one publication,
    // which adds two.
    EXPECT_EQ (processor.scopeSequence.load() - beforePreparation >= 2u, true);
    EXPECT_LT (peak (processor.publishedReference, 960), 0.02f);
}
