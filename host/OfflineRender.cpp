#include "OfflineRender.h"

#include "RenderError.h"

#include <algorithm>
#include <vector>

namespace
{

[[noreturn]] void renderFault (const juce::String& message)
{
    throw RenderError (ExitCode::software, message.toStdString());
}

juce::AudioProcessor::BusesLayout monoTargetWithMonoKey()
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());  // the target
    layout.inputBuses.add (juce::AudioChannelSet::mono());  // the key input
    layout.outputBuses.add (juce::AudioChannelSet::mono()); // the aligned target
    return layout;
}

} // namespace

void prepareForOfflineRender (juce::AudioProcessor& processor, double sampleRate, int blockSize)
{
    if (! processor.setBusesLayout (monoTargetWithMonoKey()))
        throw RenderError (ExitCode::unavailable,
                           ("the plug-in '" + processor.getName() + "' refuses a mono target with a mono key input")
                               .toStdString());
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Hosted formats learn the plug-in's latency only once it has run: JUCE's VST3 hosting
    // reads it before the plug-in is activated and hears of it later, LV2 reports it through a
    // port written while processing. One block of silence and a fresh preparation make it
    // known before the render's first block, so no output is placed with a wrong latency.
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    processor.processBlock (silence, midi);
    processor.releaseResources();
    processor.prepareToPlay (sampleRate, blockSize);
}

int renderAligned (std::span<juce::AudioProcessor* const> processors, int blockSize, const RenderStreams& streams)
{
    jassert (! processors.empty() && blockSize > 0);

    // Hosts run plug-ins with denormals flushed; so does this one, for every build alike.
    const juce::ScopedNoDenormals noDenormals;

    std::vector<juce::AudioBuffer<float>> buffers (processors.size(), juce::AudioBuffer<float> (2, blockSize));
    juce::MidiBuffer midi;
    int latency = -1;
    juce::int64 fed = 0;     // input samples handed to the processors (including the flush)
    juce::int64 written = 0; // output samples written

    while (written < streams.length)
    {
        auto& first = buffers.front();
        streams.readInput (first.getWritePointer (0), first.getWritePointer (1), fed, blockSize);
        for (std::size_t p = 1; p < buffers.size(); ++p)
            buffers[p].makeCopyOf (first, true);

        for (std::size_t p = 0; p < processors.size(); ++p)
        {
            processors[p]->processBlock (buffers[p], midi);
            midi.clear();

            const int reported = processors[p]->getLatencySamples();
            if (reported < 0)
                renderFault ("the plug-in reported a negative latency (" + juce::String (reported) + " samples)");
            if (latency >= 0 && reported != latency)
                renderFault ("the plug-in's latency changed from " + juce::String (latency) + " to "
                             + juce::String (reported) + " samples during the render");
            latency = reported;

            if (p > 0)
                for (int i = 0; i < blockSize; ++i)
                    if (buffers[p].getSample (0, i) != first.getSample (0, i))
                        renderFault ("the builds disagree at rendered sample " + juce::String (fed + i)
                                     + ": the loaded binary is not the build of this program; rebuild both");
        }

        // Output position q holds the aligned input sample q - latency.
        const auto blockEnd = fed + blockSize;
        const auto from = std::max (fed, static_cast<juce::int64> (latency) + written);
        const auto to = std::min (blockEnd, static_cast<juce::int64> (latency) + streams.length);
        if (to > from)
        {
            streams.writeOutput (first.getReadPointer (0, static_cast<int> (from - fed)), static_cast<int> (to - from));
            written += to - from;
            if (streams.progress)
                streams.progress (static_cast<double> (written) / static_cast<double> (streams.length));
        }
        fed = blockEnd;
    }

    return latency;
}
