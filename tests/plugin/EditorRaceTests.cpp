// The window ticking on the message thread while the audio thread processes: every field the
// tick reads is written by the audio thread at the same time. Built once more under
// ThreadSanitizer, which fails the run on any data race.

#include "PluginEditor.h"

#include "ProcessorHarness.h"
#include "support/EditorInspector.h"
#include "support/JuceTestEnvironment.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <thread>

TEST (EditorRace, theWindowTicksAndItsControlsMoveWhileTheAudioThreadProcesses)
{
    constexpr double rate = 16000.0;
    constexpr int blockSize = 160;
    const auto key = TestSignals::speechLikeBursts (static_cast<std::size_t> (rate * 2.5), static_cast<int> (rate), 3);
    const auto target = TestSignals::inverted (TestSignals::delayed (key, 12.0));

    VeskarAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    VeskarAudioProcessorEditor editor (processor);
    const VeskarEditorInspector inspect { editor };

    std::atomic<bool> finished { false };
    std::thread audioThread ([&] {
        ProcessorHarness::run (processor, target, key, { blockSize });
        finished = true;
    });

    // The message thread: ticks, and the user's (or the host's) changes through the attachments.
    int ticks = 0;
    while (! finished)
    {
        editor.timerCallback();
        if (++ticks % 8 == 0)
        {
            inspect.trimSlider().setValue ((ticks % 16 == 0) ? 0.5 : -0.5, juce::sendNotificationSync);
            ProcessorHarness::setParameter (processor, "interfaceLanguage", static_cast<float> ((ticks / 8) % 2));
        }
    }
    audioThread.join();
    editor.timerCallback();

    EXPECT_GT (ticks, 1);
    EXPECT_GT (processor.publishedEstimate().correlation, 0.0);
    EXPECT_TRUE (inspect.delayMeter().isActive());
    EXPECT_EQ (inspect.processedScope().getReferenceSamples().size(), 320u); // 20 ms at 16 kHz
}
