/*
 * Tests renderAligned, which runs prepared processors offline over streamed target and reference
 * samples. Sample n of its output must line up with input sample n once the latency is removed.
 * DelayingProcessor makes the result exact: it outputs target plus key, delayed by its latency, so
 * the aligned output must equal their plain sum. The render helper prepares each processor,
 * streams the inputs in, and collects the output, the progress and the latency renderAligned
 * reports. The tests vary the latency, the block size and when the latency is reported. Processors
 * whose latency drifts, or that disagree with each other, must raise RenderError with
 * ExitCode::software.
 */
#include "support/TestSignals.h"

#include <OfflineRender.h>
#include <RenderError.h>

#include <gtest/gtest.h>

namespace
{

/** A stand-in plug-in with the product's buses: it outputs target + key input, both delayed by
    a fixed latency that it reports either at preparation or, as LV2 plug-ins do, only once it
    has run a block. */
class DelayingProcessor : public juce::AudioProcessor
{
public:
    // The bus order is target input, aligned output, key input, so the key arrives in processBlock
    // as channel 1.
    DelayingProcessor (int latencyIn, bool reportsAfterFirstBlockIn)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Target", juce::AudioChannelSet::mono(), true)
                                    .withOutput ("Aligned", juce::AudioChannelSet::mono(), true)
                                    .withInput ("Key", juce::AudioChannelSet::mono(), true)),
          latency (latencyIn),
          reportsAfterFirstBlock (reportsAfterFirstBlockIn)
    {
    }

    const juce::String getName() const override { return "Delaying"; }
    void prepareToPlay (double, int) override
    {
        // latency + 1 slots: processBlock writes at position, steps on, and reads the slot it
        // lands on, which was last written latency samples earlier.
        line.assign (static_cast<std::size_t> (latency) + 1, 0.0f);
        position = 0;
        // An imitated LV2 plug-in leaves its latency unset here; it first reports it at the end of
        // the first block.
        if (! reportsAfterFirstBlock)
            setLatencySamples (latency);
    }
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++blocks;
        lastBlockSize = buffer.getNumSamples();
        // Recorded so that a test can check renderAligned puts the processor in non-realtime mode
        // before running it.
        wasNonRealtime = isNonRealtime();
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // With latency 2 there are 3 slots: step 0 writes slot 0 and reads slot 1, which is
            // still silent, and step 2 writes slot 2 and reads slot 0, the sample from step 0.
            // With latency 0 the single slot is read straight back.
            line[position] = buffer.getSample (0, i) + buffer.getSample (1, i);
            position = (position + 1) % line.size();
            buffer.setSample (0, i, line[position] + outputOffset); // written latency samples ago
        }
        // Reported after every block. With latencyDrift 1 and latency 100, the blocks report 100,
        // 101, 102, and so on, and the render must refuse this.
        setLatencySamples (latency + latencyDrift * (blocks - 1));
    }

    // Accepts only the constructor's layout: mono main input and output, and exactly two input
    // buses with a mono key.
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layout.getMainInputChannelSet() == juce::AudioChannelSet::mono()
            && layout.getMainOutputChannelSet() == juce::AudioChannelSet::mono()
            && layout.inputBuses.size() == 2 && layout.inputBuses[1] == juce::AudioChannelSet::mono();
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    int latency;
    bool reportsAfterFirstBlock;
    int latencyDrift = 0;
    // Added to every output sample, so that two otherwise identical processors produce slightly
    // different output.
    float outputOffset = 0.0f;
    int blocks = 0;
    int lastBlockSize = 0;
    bool wasNonRealtime = false;

private:
    std::vector<float> line;
    std::size_t position = 0;
};

struct Rendered
{
    std::vector<float> output;
    int latency = 0;
    std::vector<double> progress;
};

// Each processor is prepared at 48 kHz with the case's block size. streams.length is the target's
// length, so the output must hold exactly that many samples.
Rendered render (std::vector<juce::AudioProcessor*> processors, const std::vector<float>& target,
                 const std::vector<float>& reference, int blockSize)
{
    for (auto* processor : processors)
        prepareForOfflineRender (*processor, 48000.0, blockSize);

    Rendered rendered;
    RenderStreams streams;
    streams.length = static_cast<juce::int64> (target.size());
    // Indexes past the end of either vector read as silence, because the reference may be shorter
    // than the target and the render may ask for samples past the target's length.
    streams.readInput = [&] (float* t, float* r, juce::int64 start, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<std::size_t> (start + i);
            t[i] = k < target.size() ? target[k] : 0.0f;
            r[i] = k < reference.size() ? reference[k] : 0.0f;
        }
    };
    streams.writeOutput = [&] (const float* aligned, int n) { rendered.output.insert (rendered.output.end(), aligned, aligned + n); };
    streams.progress = [&] (double done) { rendered.progress.push_back (done); };
    rendered.latency = renderAligned (processors, blockSize, streams);
    return rendered;
}

} // namespace

TEST (OfflineRender, OutputSampleNLinesUpWithInputSampleNWhateverTheLatencyAndBlockSize)
{
    const auto target = TestSignals::whiteNoise (5000, 1);
    const auto reference = TestSignals::whiteNoise (3000, 2); // shorter: silence after its end

    struct Case { int latency; int blockSize; bool reportsAfterFirstBlock; };
    // The cases cover zero latency, latencies below and above one block, latencies longer than the
    // whole 5000-sample target (8048, 9000), single-sample blocks and blocks longer than the
    // input. With latency 8048 and blocks of 512, the render must run far past the target's end to
    // collect all 5000 aligned samples.
    for (const auto c : { Case { 0, 512, false }, Case { 700, 512, false }, Case { 700, 512, true },
                          Case { 8048, 512, true }, Case { 3, 1, false }, Case { 511, 4096, true },
                          Case { 9000, 65536, false } })
    {
        DelayingProcessor processor (c.latency, c.reportsAfterFirstBlock);
        const auto rendered = render ({ &processor }, target, reference, c.blockSize);

        EXPECT_EQ (rendered.latency, c.latency);
        ASSERT_EQ (rendered.output.size(), target.size()) << "latency " << c.latency << ", blocks of " << c.blockSize;
        for (std::size_t n = 0; n < target.size(); ++n)
        {
            // Exact equality holds because the processor adds the same two floats that this line
            // adds.
            const auto expected = target[n] + (n < reference.size() ? reference[n] : 0.0f);
            ASSERT_EQ (rendered.output[n], expected) << "sample " << n << ", latency " << c.latency;
        }
        EXPECT_EQ (processor.lastBlockSize, c.blockSize) << "every block, the last included, is full";
        EXPECT_TRUE (processor.wasNonRealtime);
        EXPECT_FALSE (rendered.progress.empty());
        EXPECT_TRUE (std::is_sorted (rendered.progress.begin(), rendered.progress.end()));
        // Progress never goes backwards and ends exactly at 1.0.
        EXPECT_EQ (rendered.progress.back(), 1.0);
    }
}

TEST (OfflineRender, MirrorsThatAgreeRenderAsOne)
{
    const auto target = TestSignals::whiteNoise (3000, 4);
    // Both processors have latency 100, but one reports it only after a block and the other at
    // preparation. They still count as agreeing mirrors: the render completes and both run the
    // same number of blocks.
    DelayingProcessor binary (100, true), linked (100, false);
    const auto rendered = render ({ &binary, &linked }, target, target, 256);
    EXPECT_EQ (rendered.output.size(), target.size());
    EXPECT_EQ (binary.blocks, linked.blocks);
}

TEST (OfflineRender, ARenderStopsWhenTheLatencyChangesOrTheMirrorsDisagree)
{
    const auto target = TestSignals::whiteNoise (3000, 5);
    const auto codeOf = [&] (std::vector<juce::AudioProcessor*> processors)
    {
        try
        {
            render (processors, target, target, 256);
        }
        catch (const RenderError& error)
        {
            return error.exitCode();
        }
        return ExitCode::success;
    };

    DelayingProcessor drifting (100, false);
    drifting.latencyDrift = 1;
    // A drift of one sample per block stops the render.
    EXPECT_EQ (codeOf ({ &drifting }), ExitCode::software);

    DelayingProcessor first (100, false), otherLatency (101, false);
    // Mirrors that report 100 and 101 samples disagree.
    EXPECT_EQ (codeOf ({ &first, &otherLatency }), ExitCode::software);

    DelayingProcessor binary (0, false), offByOneBit (0, false);
    // A 1e-7 offset makes the two zero-latency outputs differ very slightly, and that alone is
    // enough to stop the render.
    offByOneBit.outputOffset = 1.0e-7f;
    EXPECT_EQ (codeOf ({ &binary, &offByOneBit }), ExitCode::software);
}
