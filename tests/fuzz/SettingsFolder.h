#pragma once

// The standalone application's settings for a fuzz target, in a folder of the run's own that goes
// with the run (named by the process, as parallel workers start together): in memory where the
// system has a memory file system, as the framework syncs the file to disk on each save.

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>

#include <unistd.h>

struct SettingsFolder
{
    juce::File folder = (juce::File ("/dev/shm").isDirectory() ? juce::File ("/dev/shm")
                                                                : juce::File::getSpecialLocation (juce::File::tempDirectory))
                            .getNonexistentChildFile ("quorlin-settings-fuzz-" + juce::String (::getpid()), {}, false);
    juce::PropertiesFile::Options options = [this]
    {
        juce::PropertiesFile::Options result;
        result.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
        result.filenameSuffix = ".settings";
        result.folderName = folder.getFullPathName();
        return result;
    }();

    ~SettingsFolder() { folder.deleteRecursively(); }

    /** Empties the folder and writes `data` as the settings file (none when `size` is 0). */
    void holdOnly (const std::uint8_t* data, std::size_t size) const
    {
        folder.deleteRecursively();
        folder.createDirectory();
        options.getDefaultFile().replaceWithData (data, size);
    }
};
