/*
 * Opens a target and a reference audio file as mono readers and turns each broken rule into a
 * RenderError that carries an exit code and names the file. openInputPair fully checks the target
 * first, then the reference, and only then compares their sample rates. checkNotAnInput compares a
 * path about to be written with both inputs after resolving links, so an output can never replace
 * an input.
 */
#include "InputFiles.h"

#include "RenderError.h"

#include <filesystem>

namespace
{

[[noreturn]] void fail (ExitCode code, const juce::String& message)
{
    throw RenderError (code, message.toStdString());
}

/** True when an uncompressed file's header declares more sample data than the file can hold
    after the smallest header of its format: the reader would pad the missing part with silence. */
bool declaresMoreThanItHolds (const juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto format = reader.getFormatName();
    // Formats other than WAV and AIFF give -1 and are never flagged, because their data size
    // cannot be worked out from the sample count.
    const juce::int64 smallestHeader = format.startsWith ("WAV") ? 44 : format.startsWith ("AIFF") ? 54 : -1;
    if (smallestHeader < 0 || reader.bitsPerSample <= 0)
        return false;

    // A mono 16-bit file of 48000 samples needs 96000 data bytes; with the 44-byte WAV header, a
    // file under 96044 bytes is flagged. 24-bit audio counts as 3 bytes per sample.
    const auto dataBytes = reader.lengthInSamples * static_cast<juce::int64> (reader.numChannels)
                         * static_cast<juce::int64> (reader.bitsPerSample / 8);
    return smallestHeader + dataBytes > file.getSize();
}

std::unique_ptr<juce::AudioFormatReader> openMonoReader (juce::AudioFormatManager& formats,
                                                         const juce::File& file, const juce::String& role)
{
    const auto name = role + " file '" + file.getFullPathName() + "'";

    if (file.isDirectory())
        fail (ExitCode::noInput, name + " is a folder, not a file");
    if (! file.existsAsFile())
        fail (ExitCode::noInput, name + " does not exist");
    // The file must both report read access and actually open as a stream.
    if (! file.hasReadAccess() || juce::FileInputStream (file).failedToOpen())
        fail (ExitCode::noInput, name + " cannot be read");

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        fail (ExitCode::dataError, name + " is not an audio file this program reads ("
                                       + formats.getWildcardForAllFormats() + ")");
    if (reader->numChannels != 1)
        fail (ExitCode::dataError, name + " has " + juce::String (reader->numChannels)
                                       + " channels; only mono files are accepted (split the channel you want first)");
    // The negated test also rejects a NaN rate.
    if (! (reader->sampleRate > 0.0))
        fail (ExitCode::dataError, name + " has no valid sample rate");
    if (reader->lengthInSamples <= 0)
        fail (ExitCode::dataError, name + " holds no samples");
    if (declaresMoreThanItHolds (*reader, file))
        fail (ExitCode::dataError, name + " declares more samples than it holds (the file is cut short)");

    return reader;
}

std::filesystem::path resolvedPath (const juce::File& file)
{
    const std::filesystem::path path (file.getFullPathName().toStdString());
    std::error_code error;
    // weakly_canonical resolves links in the part of the path that exists, so it also works for an
    // output that does not exist yet. On error the lexically normalized path is used instead.
    auto resolved = std::filesystem::weakly_canonical (path, error);
    return error ? path.lexically_normal() : resolved;
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    // Hard links are the same file under two names; symbolic links resolve to their target.
    const auto first = resolvedPath (a), second = resolvedPath (b);
    std::error_code error;
    // equivalent reports an error, and returns false, when either file is missing, as a new output
    // would be. The comparison of the resolved paths then decides.
    return std::filesystem::equivalent (first, second, error) || first == second;
}

} // namespace

InputPair openInputPair (juce::AudioFormatManager& formats, const juce::File& target, const juce::File& reference)
{
    InputPair inputs;
    inputs.target = openMonoReader (formats, target, "target");
    inputs.reference = openMonoReader (formats, reference, "reference");

    if (inputs.target->sampleRate != inputs.reference->sampleRate)
        fail (ExitCode::dataError, "the target is at " + juce::String (inputs.target->sampleRate) + " Hz but the reference at "
                                       + juce::String (inputs.reference->sampleRate)
                                       + " Hz; both files must have the same sample rate");
    return inputs;
}

void checkNotAnInput (const juce::File& written, const juce::String& role,
                      const juce::File& target, const juce::File& reference)
{
    // Checks the target first, so a path that names both inputs is reported as the target.
    for (const auto& [input, inputRole] : { std::pair { target, "target" }, std::pair { reference, "reference" } })
        if (sameFile (written, input))
            fail (ExitCode::dataError, "the " + role + " path '" + written.getFullPathName() + "' is the " + inputRole
                                           + " file; write to another path");
}
