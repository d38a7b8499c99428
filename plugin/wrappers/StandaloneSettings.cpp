#include "StandaloneSettings.h"

#include "SavedState.h"
#include "XmlElementReader.h"

#include <optional>

namespace StandaloneSettings
{
namespace
{
/** The key under which the framework's standalone player keeps the plug-in's state. */
constexpr const char* pluginStateKey = "filterState";

/** The file's bytes, or nothing when it cannot be opened or holds more than maxFileBytes. */
std::optional<juce::MemoryBlock> readBounded (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return std::nullopt;
    juce::MemoryBlock bytes;
    if (stream.readIntoMemoryBlock (bytes, maxFileBytes + 1) > static_cast<size_t> (maxFileBytes))
        return std::nullopt;
    return bytes;
}

bool isSettingsDocument (const juce::MemoryBlock& bytes)
{
    const auto document = XmlElementReader::parse (static_cast<const char*> (bytes.getData()), bytes.getSize(), maxNestingDepth);
    return document != nullptr && document->getTagName() == "PROPERTIES";
}

/** Whether the framework could be harmed by the value: the player decodes the plug-in's state
    to the count it declares, and the framework parses as XML every value starting with '<'. */
bool isRefused (const juce::String& key, const juce::String& value)
{
    if (key == pluginStateKey && SavedState::base64DeclaresBeyondItsData (value))
        return true;
    if (! value.trimStart().startsWithChar ('<'))
        return false;
    const auto utf8 = value.toUTF8();
    return XmlElementReader::parse (utf8.getAddress(), utf8.sizeInBytes() - 1, maxNestingDepth) == nullptr;
}

/** A name beside the file that nothing has yet, so that no earlier copy is overwritten. */
juce::File damagedSibling (const juce::File& file)
{
    return file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".damaged", {}, true);
}

Opened setAside (const juce::File& file, const juce::PropertiesFile::Options& options)
{
    Opened opened;
    const auto aside = damagedSibling (file);
    if (file.moveFileTo (aside))
    {
        opened.settings = std::make_unique<juce::PropertiesFile> (file, options);
        opened.report.add ("Settings file " + file.getFullPathName().quoted() + " cannot be read: moved to "
                           + aside.getFullPathName().quoted() + "; starting with default settings.");
    }
    else
    {
        // Read from no file, the settings are never saved, so the damaged file stays as it is.
        opened.settings = std::make_unique<juce::PropertiesFile> (juce::File(), options);
        opened.report.add ("Settings file " + file.getFullPathName().quoted()
                           + " cannot be read, nor moved aside: starting with default settings, which will not be saved.");
    }
    return opened;
}

/** Removes the refused values, after keeping a copy of the file's bytes. */
void dropRefusedValues (Opened& opened, const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::StringArray refused;
    const auto& properties = opened.settings->getAllProperties();
    for (int i = 0; i < properties.size(); ++i)
        if (isRefused (properties.getAllKeys()[i], properties.getAllValues()[i]))
            refused.add (properties.getAllKeys()[i]);
    if (refused.isEmpty())
        return;

    const auto copy = damagedSibling (file);
    opened.report.add (copy.replaceWithData (bytes.getData(), bytes.getSize())
                           ? "Settings file " + file.getFullPathName().quoted() + " copied to " + copy.getFullPathName().quoted() + "."
                           : "Settings file " + file.getFullPathName().quoted() + " could not be copied aside.");
    for (const auto& key : refused)
    {
        opened.settings->removeValue (key);
        opened.report.add ("Setting " + key.quoted() + " cannot be read: left out, its default is used.");
    }
}
} // namespace

Opened open (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    Opened opened;
    if (! file.existsAsFile())
    {
        opened.settings = std::make_unique<juce::PropertiesFile> (file, options);
        return opened;
    }

    const auto bytes = readBounded (file);
    if (! bytes.has_value() || ! isSettingsDocument (*bytes))
        return setAside (file, options);

    opened.settings = std::make_unique<juce::PropertiesFile> (file, options);
    dropRefusedValues (opened, file, *bytes);
    return opened;
}
} // namespace StandaloneSettings
