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

/** How the framework writes an element a value holds, as the value's text. */
const auto valueTextFormat = juce::XmlElement::TextFormat().singleLine().withoutHeader();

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

std::unique_ptr<juce::XmlElement> readSettingsDocument (const juce::MemoryBlock& bytes)
{
    auto document = XmlElementReader::parse (static_cast<const char*> (bytes.getData()), bytes.getSize(), maxNestingDepth);
    if (document == nullptr || document->getTagName() != "PROPERTIES")
        return nullptr;
    return document;
}

/** The values the framework's loader takes from the document's elements, the way it takes them:
    "VALUE" elements in any letter case with a name, a later one of a name replacing an earlier,
    each worth its first child element as text or else its "val" attribute. */
juce::StringPairArray valuesOf (const juce::XmlElement& document, bool ignoreCaseOfKeyNames)
{
    juce::StringPairArray values (ignoreCaseOfKeyNames);
    for (const auto* element : document.getChildWithTagNameIterator ("VALUE"))
    {
        const auto& name = element->getStringAttribute ("name");
        if (name.isEmpty())
            continue;
        const auto* child = element->getFirstChildElement();
        values.set (name, child != nullptr ? child->toString (valueTextFormat) : element->getStringAttribute ("val"));
    }
    return values;
}

/** Whether the framework could be harmed by the value: the player decodes the plug-in's state to
    the count it declares, and the framework parses every value starting with '<' as XML, which
    it may only do on text its own writer wrote. */
bool isRefused (const juce::String& key, const juce::String& value)
{
    if (key == pluginStateKey && SavedState::base64DeclaresBeyondItsData (value))
        return true;
    if (! value.trimStart().startsWithChar ('<'))
        return false;
    const auto utf8 = value.toUTF8();
    const auto element = XmlElementReader::parse (utf8.getAddress(), utf8.sizeInBytes() - 1, maxNestingDepth);
    return element == nullptr || element->toString (valueTextFormat) != value;
}

/** Removes the refused values; returns their keys. */
juce::StringArray removeRefused (juce::StringPairArray& values)
{
    juce::StringArray refused;
    for (int i = 0; i < values.size(); ++i)
        if (isRefused (values.getAllKeys()[i], values.getAllValues()[i]))
            refused.add (values.getAllKeys()[i]);
    for (const auto& key : refused)
        values.remove (juce::StringRef (key));
    return refused;
}

/** The bytes the framework saves as a settings file holding the values, written by its own
    saving to a temporary file beside `file`, where its saving of `file` writes one too; nothing
    when they cannot be written. */
std::optional<juce::MemoryBlock> writtenForm (const juce::StringPairArray& values, const juce::File& file,
                                              const juce::PropertiesFile::Options& options)
{
    const juce::TemporaryFile staging (file);
    {
        juce::PropertiesFile written (staging.getFile(), options);
        written.getAllProperties().addArray (values);
        if (! written.save())
            return std::nullopt;
    }
    juce::MemoryBlock bytes;
    if (! staging.getFile().loadFileAsData (bytes))
        return std::nullopt;
    return bytes;
}

/** A name beside the file that nothing has yet, so that no earlier copy is overwritten. */
juce::File damagedSibling (const juce::File& file)
{
    return file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".damaged", {}, true);
}

juce::String quoted (const juce::File& file)
{
    return file.getFullPathName().quoted();
}

/** Settings read from no file: never saved, so that the user's file stays as it is. */
std::unique_ptr<juce::PropertiesFile> unsavedSettings (const juce::StringPairArray& values, const juce::PropertiesFile::Options& options)
{
    auto settings = std::make_unique<juce::PropertiesFile> (juce::File(), options);
    settings->getAllProperties().addArray (values);
    return settings;
}

Opened setAside (const juce::File& file, const juce::PropertiesFile::Options& options)
{
    Opened opened;
    const auto aside = damagedSibling (file);
    if (file.moveFileTo (aside))
    {
        opened.settings = std::make_unique<juce::PropertiesFile> (file, options);
        opened.report.add ("Settings file " + quoted (file) + " cannot be read: moved to " + quoted (aside)
                           + "; starting with default settings.");
    }
    else
    {
        opened.settings = unsavedSettings ({}, options);
        opened.report.add ("Settings file " + quoted (file)
                           + " cannot be read, nor moved aside: starting with default settings, which will not be saved.");
    }
    return opened;
}

/** Replaces the file with the framework's form of its values, after keeping a copy of its bytes. */
Opened rewrite (const juce::File& file, const juce::MemoryBlock& bytes, const juce::MemoryBlock& written,
                const juce::StringPairArray& values, const juce::PropertiesFile::Options& options)
{
    Opened opened;
    const auto copy = damagedSibling (file);
    if (! copy.replaceWithData (bytes.getData(), bytes.getSize()))
    {
        opened.settings = unsavedSettings (values, options);
        opened.report.add ("Settings file " + quoted (file) + " holds what this application does not write, and cannot be"
                           " copied aside: its settings are used, but will not be saved.");
    }
    else if (! file.replaceWithData (written.getData(), written.getSize()))
    {
        opened.settings = unsavedSettings (values, options);
        opened.report.add ("Settings file " + quoted (file) + " holds what this application does not write: copied to "
                           + quoted (copy) + ", but it cannot be written again; its settings are used, but will not be saved.");
    }
    else
    {
        // The framework's parser reads what its own writer just wrote.
        opened.settings = std::make_unique<juce::PropertiesFile> (file, options);
        opened.report.add ("Settings file " + quoted (file) + " holds what this application does not write: copied to "
                           + quoted (copy) + ", then written again with the settings it holds.");
    }
    return opened;
}
} // namespace

Opened open (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    if (! file.existsAsFile())
        return { std::make_unique<juce::PropertiesFile> (file, options), {} };

    const auto bytes = readBounded (file);
    const auto document = bytes.has_value() ? readSettingsDocument (*bytes) : nullptr;
    if (document == nullptr)
        return setAside (file, options);

    auto values = valuesOf (*document, options.ignoreCaseOfKeyNames);
    const auto refused = removeRefused (values);
    const auto written = writtenForm (values, file, options);
    Opened opened;
    if (! written.has_value())
    {
        opened.settings = unsavedSettings (values, options);
        opened.report.add ("Settings file " + quoted (file)
                           + " cannot be checked, as no file can be written beside it: its settings are used, but will not be saved.");
    }
    else if (*written == *bytes)
    {
        opened.settings = std::make_unique<juce::PropertiesFile> (file, options);
    }
    else
    {
        opened = rewrite (file, *bytes, *written, values, options);
    }
    for (const auto& key : refused)
        opened.report.add ("Setting " + key.quoted() + " cannot be read: left out, its default is used.");
    return opened;
}
} // namespace StandaloneSettings
