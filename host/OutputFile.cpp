/*
 * Writes render results through a hidden temporary file beside the destination and renames it over
 * the destination only when complete, turning every failure into a RenderError with the
 * cannotCreate exit code. OutputAudioFile checks the extension, bit depth and folder before it
 * opens a writer on the temporary file, so write() has nothing left to check but the write itself.
 * commit() must follow the last write; destroying the object without it leaves the destination as
 * it was.
 */
#include "OutputFile.h"

#include "RenderError.h"

namespace
{

// Every failure here ends with the full path and the reason in one message; it never returns.
[[noreturn]] void cannotCreate (const juce::File& file, const juce::String& reason)
{
    throw RenderError (ExitCode::cannotCreate,
                       ("cannot write '" + file.getFullPathName() + "': " + reason).toStdString());
}

} // namespace

OutputAudioFile::OutputAudioFile (juce::AudioFormatManager& formats, const juce::File& output,
                                  double sampleRate, int bitsPerSample)
    : temporary (output, juce::TemporaryFile::useHiddenFile)
{
    // The format comes from the extension alone, so "out.wav" picks WAV whatever the inputs were;
    // an extension no registered format claims fails with the wildcard list of those that exist.
    auto* format = formats.findFormatForFileExtension (output.getFileExtension());
    if (format == nullptr)
        cannotCreate (output, "its extension names no audio format this program writes ("
                                  + formats.getWildcardForAllFormats() + ")");
    if (! format->getPossibleBitDepths().contains (bitsPerSample))
        cannotCreate (output, format->getFormatName() + " cannot hold the target's " + juce::String (bitsPerSample)
                                  + "-bit samples; choose another extension");
    if (! output.getParentDirectory().isDirectory())
        cannotCreate (output, "its folder does not exist");

    auto stream = temporary.getFile().createOutputStream();
    if (stream == nullptr)
        cannotCreate (output, "its folder is not writable");

    // Mono, at the inputs' rate and the target's depth, with no metadata.
    writer.reset (format->createWriterFor (stream.get(), sampleRate, 1, bitsPerSample, {}, 0));
    if (writer == nullptr)
        cannotCreate (output, format->getFormatName() + " refused " + juce::String (sampleRate) + " Hz, "
                                  + juce::String (bitsPerSample) + "-bit mono");
    stream.release(); // the writer owns it now
}

OutputAudioFile::~OutputAudioFile()
{
    writer.reset(); // close the stream before the temporary file is deleted
}

void OutputAudioFile::write (const float* samples, int numSamples)
{
    const float* channels[] = { samples };
    if (! writer->writeFromFloatArrays (channels, 1, numSamples))
        cannotCreate (temporary.getTargetFile(), "writing failed (disk full?)");
}

void OutputAudioFile::commit()
{
    writer.reset(); // flushes the header and closes the stream
    // If the rename fails, the temporary file is still deleted when the object is destroyed, so
    // the destination keeps its earlier content.
    if (! temporary.overwriteTargetFileWithTemporary())
        cannotCreate (temporary.getTargetFile(), "the finished file could not be moved into place");
}

void replaceFileSafely (const juce::File& file, const juce::MemoryBlock& data)
{
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    // The folder is checked before writing so that a missing folder gets its own message rather
    // than the not-writable one.
    if (! file.getParentDirectory().isDirectory())
        cannotCreate (file, "its folder does not exist");
    if (! temporary.getFile().replaceWithData (data.getData(), data.getSize()))
        cannotCreate (file, "its folder is not writable");
    if (! temporary.overwriteTargetFileWithTemporary())
        cannotCreate (file, "the finished file could not be moved into place");
}
