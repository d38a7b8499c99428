/*
 * Prepares VeskarAudioProcessor at many sample rates and block sizes, then checks which buffers
 * prepareToPlay sizes, what latency it reports, and what survives releaseResources or a second
 * preparation. It reads private members through VeskarAudioProcessorInspector and the processor's
 * atomics. Each test builds its own processor, so no state carries from one case to the next. The
 * estimate, scope window and scope sequence published for the editor outlive release and
 * re-preparation. The engines, chunk buffers, delay line and measurement counters are dropped or
 * restarted.
 */
#include "ProcessorHarness.h"
#include "support/JuceTestEnvironment.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ProcessorHarness::run;
using ProcessorHarness::setParameter;

TEST (ProcessorPreparation, sizesBuffersAndReportsTheLatencyOfBothStagesAtEachRate)
{
    // The expected columns follow rules that the rows show. The delay line is rate / 8 rounded
    // down (44100 / 8 = 5512.5 gives 5512). The latency is that length plus 2048 (5512 + 2048 =
    // 7560). The scope window is rate / 50, with 256.5 going to 257, held between 256 and 4096.
    // The chunk capacity is the prepared block, never below 1.
    struct Case { double rate; int block; std::size_t delayLine; int latency; int scope; std::size_t chunk; };
    const Case cases[] = {
        { 44100.0, 512, 5512, 7560, 882, 512 },
        { 48000.0, 512, 6000, 8048, 960, 512 },
        { 88200.0, 256, 11025, 13073, 1764, 256 },
        { 96000.0, 1024, 12000, 14048, 1920, 1024 },
        { 192000.0, 64, 24000, 26048, 3840, 64 },
        { 8000.0, 0, 1000, 3048, 256, 1 },        // 160 raised to the smallest window; block 0 gives chunks of 1
        { 384000.0, -5, 48000, 50048, 4096, 1 },  // 7680 lowered to the largest window
        { 12825.0, 100, 1603, 3651, 257, 100 },   // 256.5 rounds up
        { 44100.7, 512, 5512, 7560, 882, 512 },   // the aligners take whole hertz
    };

    for (const auto& c : cases)
    {
        VeskarAudioProcessor processor;
        processor.prepareToPlay (c.rate, c.block);
        const VeskarAudioProcessorInspector inspect { processor };
        EXPECT_TRUE (inspect.hasEngines()) << c.rate;
        // The stored rate keeps its fraction, as given to prepareToPlay, while the sizes for
        // 44100.7 equal those for 44100.
        EXPECT_EQ (processor.preparedSampleRate.load(), c.rate);
        EXPECT_EQ (processor.getLatencySamples(), c.latency) << c.rate;
        EXPECT_EQ (inspect.delayLineLength(), c.delayLine) << c.rate;
        EXPECT_EQ (inspect.scopeLength(), c.scope) << c.rate;
        // The scope ring and the published reference both take the scope length at preparation.
        EXPECT_EQ (inspect.scopeRingSize(), static_cast<std::size_t> (c.scope));
        EXPECT_EQ (processor.publishedReference.size(), static_cast<std::size_t> (c.scope));
        EXPECT_EQ (inspect.chunkCapacity(), c.chunk) << c.rate;
        EXPECT_TRUE (inspect.chunkBuffersMatch());
    }
}

TEST (ProcessorPreparation, aRateTheEnginesRefuseLeavesTheProcessorUnpreparedWithoutThrowing)
{
    const double refused[] = { 0.5, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(), 1e12 };
    for (const double rate : refused)
    {
        VeskarAudioProcessor processor;
        // A good preparation comes first, so the test shows what a refused rate undoes and what it
        // leaves in place.
        processor.prepareToPlay (48000.0, 256);
        EXPECT_NO_THROW (processor.prepareToPlay (rate, 256)) << rate;

        const VeskarAudioProcessorInspector inspect { processor };
        // A refused rate drops every engine and reports zero latency. preparedSampleRate still
        // holds the last accepted rate, 48000.
        EXPECT_TRUE (inspect.hasNoEngines()) << rate;
        EXPECT_EQ (processor.getLatencySamples(), 0) << rate;
        EXPECT_EQ (processor.preparedSampleRate.load(), 48000.0) << rate;

        // Without engines, processBlock leaves the target channel as it was and clears
        // keyInputValid.
        const auto input = TestSignals::whiteNoise (1000, 3);
        EXPECT_EQ (run (processor, input, input), input) << "passes through untouched";
        EXPECT_FALSE (processor.keyInputValid.load());
    }
}

TEST (ProcessorPreparation, releaseKeepsWhatTheEditorShowsAndDropsTheRest)
{
    const double rate = 16000.0;
    // 2.5 s of bursts at 16 kHz, with the target 16 samples behind the key, is long enough to
    // publish both an estimate and a scope window before release.
    const auto key = TestSignals::speechLikeBursts (static_cast<std::size_t> (rate * 2.5), static_cast<int> (rate), 11);
    const auto target = TestSignals::delayed (key, 16.0);

    VeskarAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    run (processor, target, key);
    const auto estimate = processor.publishedEstimate();
    ASSERT_GT (estimate.correlation, 0.0);
    const auto sequence = processor.scopeSequence.load();
    const auto length = processor.publishedLength;
    ASSERT_GT (sequence, 0u);
    const auto window = processor.publishedReference;

    // Release drops the engines, empties the chunk buffers, delay line and scope ring, zeroes
    // analyzedSamples and sets the input status back to waitingForAudio.
    processor.releaseResources();
    const VeskarAudioProcessorInspector inspect { processor };
    EXPECT_TRUE (inspect.hasNoEngines());
    EXPECT_EQ (inspect.chunkCapacity(), 0u);
    EXPECT_EQ (inspect.delayLineLength(), 0u);
    EXPECT_EQ (inspect.scopeLength(), 0);
    EXPECT_EQ (processor.analyzedSamples.load(), 0);
    EXPECT_EQ (processor.inputStatus.load(), static_cast<int> (InputStatus::waitingForAudio));

    // Only these survive release: the rate, the key flag and everything published for the editor.
    EXPECT_EQ (processor.preparedSampleRate.load(), rate);
    EXPECT_TRUE (processor.keyInputValid.load());
    EXPECT_EQ (processor.publishedEstimate().delaySamples, estimate.delaySamples);
    EXPECT_EQ (processor.publishedEstimate().correlation, estimate.correlation);
    EXPECT_EQ (processor.scopeSequence.load(), sequence);
    EXPECT_EQ (processor.publishedLength, length);
    EXPECT_EQ (processor.publishedReference, window);

    processor.releaseResources();  // a second release changes nothing
    EXPECT_EQ (processor.publishedLength, length);

    // Released: blocks pass through untouched and say the key input is not in use.
    const auto input = TestSignals::whiteNoise (700, 5);
    EXPECT_EQ (run (processor, input, input), input);
    EXPECT_FALSE (processor.keyInputValid.load());

    // Prepared again: the old picture stays until a new window replaces it, and the first block
    // publishes the fresh aligner's empty estimate.
    processor.prepareToPlay (rate, 512);
    EXPECT_EQ (processor.publishedReference, window);
    const std::vector<float> silence (512, 0.0f);
    run (processor, silence, silence);
    EXPECT_EQ (processor.publishedEstimate().correlation, 0.0);
    EXPECT_EQ (processor.publishedEstimate().delaySamples, 0);
    EXPECT_EQ (processor.publishedEstimate().polarity, +1);
    // An unchanged sequence means this block published no scope window, so the old picture is
    // still the current one.
    EXPECT_EQ (processor.scopeSequence.load(), sequence);
}

TEST (ProcessorPreparation, aLowerRateKeepsTheLongerPublishedBuffersUntilTheNextPublication)
{
    VeskarAudioProcessor processor;
    processor.prepareToPlay (96000.0, 512);
    const auto noise = TestSignals::whiteNoise (30000, 2);
    run (processor, noise, noise);
    // At 96000 Hz the scope window is 96000 / 50 = 1920 samples.
    ASSERT_EQ (processor.publishedLength, 1920);

    // At 48000 the scope length halves to 960, but publishedLength stays at 1920 until a block
    // publishes again.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.publishedReference.size(), 1920u);
    EXPECT_EQ (VeskarAudioProcessorInspector { processor }.scopeLength(), 960);
    EXPECT_EQ (processor.publishedLength, 1920);
    run (processor, noise, noise);
    // After a run, publishedLength follows the new 960 while the reference vector keeps its 1920
    // slots. The published length, not the vector's size, tells how much of it is current.
    EXPECT_EQ (processor.publishedLength, 960);
    EXPECT_EQ (processor.publishedReference.size(), 1920u);
}

TEST (ProcessorPreparation, aRepeatedPreparationRestartsTheMeasurementAndInputCheck)
{
    VeskarAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    const auto noise = TestSignals::whiteNoise (20000, 9);
    run (processor, noise, noise, 256);
    // A key identical to the target drives the input check to keyInputMatchesTarget, which the
    // next preparation has to clear.
    ASSERT_EQ (processor.inputStatus.load(), static_cast<int> (InputStatus::keyInputMatchesTarget));

    processor.prepareToPlay (48000.0, 1024);
    // Latency depends on the rate alone: 6000 + 2048 = 8048 at 48000 Hz for any block size. The
    // chunk capacity follows the new block of 1024.
    EXPECT_EQ (processor.getLatencySamples(), 8048);
    EXPECT_EQ (processor.analyzedSamples.load(), 0);
    EXPECT_EQ (processor.inputStatus.load(), static_cast<int> (InputStatus::waitingForAudio));
    EXPECT_EQ (VeskarAudioProcessorInspector { processor }.chunkCapacity(), 1024u);
}
