/*
 * Runs one render from parsed options to written files. It first rejects written paths that clash
 * with the inputs or with each other, then opens the inputs and the output, and builds the linked
 * processor plus, unless the build is direct, a loaded binary that becomes the renderer. Settings
 * flow into the linked processor (saved state first, then options) and from it to the binary. Both
 * are prepared and rendered on the same blocks; the readout and the picture come from the linked
 * processor, and the output, the state file and the picture are written only after the render
 * succeeds.
 */
#include "RenderCommand.h"

#include "InputFiles.h"
#include "OfflineRender.h"
#include "OutputFile.h"
#include "PluginBuilds.h"
#include "PluginSettings.h"
#include "RenderError.h"
#include "WindowSnapshot.h"

#include <memory>
#include <vector>

namespace
{

// Each written path must differ from both inputs and from every other written path. An unset
// --state-out or --snapshot is the empty File and is skipped, so two unset paths never count as
// the same file.
void checkWrittenPaths (const RenderOptions& options)
{
    checkNotAnInput (options.output, "output", options.target, options.reference);
    if (options.stateOut != juce::File())
    {
        checkNotAnInput (options.stateOut, "state output", options.target, options.reference);
        if (options.stateOut == options.output)
            throw RenderError (ExitCode::usage, "--state-out and --output name the same file");
    }
    if (options.snapshot != juce::File())
    {
        checkNotAnInput (options.snapshot, "window picture", options.target, options.reference);
        if (options.snapshot == options.output || options.snapshot == options.stateOut)
            throw RenderError (ExitCode::usage, "--snapshot names a file that the render writes already");
    }
}

} // namespace

RenderSummary runRender (const RenderOptions& options, const std::function<void (double done)>& progress)
{
    checkWrittenPaths (options);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto inputs = openInputPair (formats, options.target, options.reference);
    const auto sampleRate = inputs.sampleRate();
    const auto bitsPerSample = static_cast<int> (inputs.target->bitsPerSample);
    // The output is opened before any plug-in loads, so an unwritable destination fails before the
    // plug-in is loaded and before any rendering.
    OutputAudioFile output (formats, options.output, sampleRate, bitsPerSample);

    VeskarAudioProcessor linked;
    std::unique_ptr<LoadedPlugin> binary;
    if (options.build != PluginBuild::direct)
        binary = std::make_unique<LoadedPlugin> (options.build,
                                                 options.pluginPath != juce::File() ? options.pluginPath
                                                                                    : defaultBundle (options.build),
                                                 sampleRate, options.blockSize);
    juce::AudioProcessor& renderer = binary != nullptr ? static_cast<juce::AudioProcessor&> (binary->instance()) : linked;

    // As a host opens a project: the saved state first, then the user's changes.
    if (options.stateIn != juce::File())
        restoreState (linked, options.stateIn);
    applySettings (linked, options);
    if (binary != nullptr)
        copyParameters (linked, renderer);

    // The renderer comes first: renderAligned writes the first processor's output and compares the
    // others with it, so with a binary build the linked twin is the one checked against the
    // binary.
    std::vector<juce::AudioProcessor*> processors { &renderer };
    if (binary != nullptr)
        processors.push_back (&linked);
    for (auto* processor : processors)
        prepareForOfflineRender (*processor, sampleRate, options.blockSize);

    RenderStreams streams;
    streams.length = inputs.length();
    streams.readInput = [&] (float* target, float* reference, juce::int64 start, int numSamples)
    {
        // One channel from each file; the header's contract has reads past the end return silence,
        // which the latency flush after the input depends on.
        inputs.target->read (&target, 1, start, numSamples);
        inputs.reference->read (&reference, 1, start, numSamples);
    };
    streams.writeOutput = [&] (const float* aligned, int numSamples) { output.write (aligned, numSamples); };
    streams.progress = progress;

    RenderSummary summary;
    summary.build = options.build;
    summary.output = options.output;
    summary.sampleRate = sampleRate;
    summary.lengthSamples = inputs.length();
    summary.bitsPerSample = bitsPerSample;
    summary.latencySamples = renderAligned (processors, options.blockSize, streams);
    summary.window = readWindowState (linked); // before the release, as the window shows it at the end of the render
    summary.phasePercent = linked.parameters.getRawParameterValue (ParameterIds::phaseAmount)->load();

    // The window drawn at the same moment. A binary build's own window needs a display; the
    // linked twin ran the same blocks and shows the same result.
    juce::Image windowPicture;
    if (options.snapshot != juce::File())
        windowPicture = pictureOfWindow (linked, options.windowWidth, options.windowHeight);

    for (auto* processor : processors)
        processor->releaseResources();

    // Committed only after the render and the window picture are done, so a failure in either
    // leaves any earlier output in place.
    output.commit();
    if (options.stateOut != juce::File())
        replaceFileSafely (options.stateOut, saveState (linked));
    if (options.snapshot != juce::File())
        writePicture (options.snapshot, windowPicture);

    return summary;
}
