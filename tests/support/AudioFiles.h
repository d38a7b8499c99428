#pragma once

// Audio files for the render host's tests: written from synthesised samples into a temporary
// folder that disappears with the test.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace AudioFiles
{

/** A fresh folder under the system's temporary folder, deleted with everything in it. */
class TemporaryFolder
{
public:
    TemporaryFolder() : folder (juce::File::createTempFile ("veskar-test"))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& path() const noexcept { return folder; }

    /** The names of the files in the folder, hidden ones included. */
    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        for (const auto& child : folder.findChildFiles (juce::File::findFiles, false))
            names.add (child.getFileName());
        names.sort (false);
        return names;
    }

private:
    juce::File folder;
};

/** Writes the channels (all of one length) to `file` in the format of its extension. */
inline void write (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate,
                   int bitsPerSample = 24)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    jassert (format != nullptr);

    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (channels.size()), bitsPerSample, {}, 0));
    jassert (writer != nullptr);
    stream.release();

    std::vector<const float*> pointers;
    for (const auto& channel : channels)
        pointers.push_back (channel.data());
    const auto length = channels.empty() ? 0 : static_cast<int> (channels.front().size());
    if (length > 0)
        writer->writeFromFloatArrays (pointers.data(), static_cast<int> (pointers.size()), length);
}

/** Writes one channel. */
inline void writeMono (const juce::File& file, const std::vector<float>& samples, double sampleRate,
                       int bitsPerSample = 24)
{
    write (file, { samples }, sampleRate, bitsPerSample);
}

/** What a file holds: its first channel and its format details. */
struct Contents
{
    std::vector<float> samples;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    unsigned int numChannels = 0;
    bool floatingPoint = false;
};

inline Contents read (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Contents contents;
    if (reader == nullptr)
        return contents;

    contents.sampleRate = reader->sampleRate;
    contents.bitsPerSample = reader->bitsPerSample;
    contents.numChannels = reader->numChannels;
    contents.floatingPoint = reader->usesFloatingPointData;
    contents.samples.resize (static_cast<std::size_t> (reader->lengthInSamples));
    auto* destination = contents.samples.data();
    reader->read (&destination, 1, 0, static_cast<int> (reader->lengthInSamples));
    return contents;
}

} // namespace AudioFiles
