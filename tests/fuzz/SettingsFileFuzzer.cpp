// Fuzz target: every input is the standalone application's settings file, opened as the
// application opens it (through StandaloneSettings) but without the player, which the settings
// target starts for each input: this one goes through some twenty times as many. The audio
// set-up is read as XML as the player reads it, then the settings are saved, which makes the
// framework parse every value holding XML and write the file, and opened again. Opening may set
// things aside, never lose them silently: with nothing reported every value the file holds is
// read, and with something reported the file's bytes are kept beside it. The file the framework
// wrote must open with nothing set aside and the same values.

#include "FuzzTarget.h"
#include "SettingsFolder.h"
#include "XmlElementReader.h"
#include "wrappers/StandaloneSettings.h"

#include <map>
#include <memory>

namespace
{
/** A settings file as XML reads it, and in it the value element that gives each name its value:
    the framework's loader matches the tag ignoring case and lets a later value replace one of the
    same name. Nothing for a file that is no settings document. */
struct HeldValues
{
    std::unique_ptr<juce::XmlElement> document;
    std::map<juce::String, const juce::XmlElement*> byName;
};

HeldValues valuesHeldIn (const std::uint8_t* data, std::size_t size)
{
    HeldValues held;
    held.document = XmlElementReader::parse (reinterpret_cast<const char*> (data), size, StandaloneSettings::maxNestingDepth);
    if (held.document == nullptr || held.document->getTagName() != "PROPERTIES")
        return held;
    for (const auto* value : held.document->getChildWithTagNameIterator ("VALUE"))
        if (const auto& name = value->getStringAttribute ("name"); name.isNotEmpty())
            held.byName[name] = value;
    return held;
}

/** Whether `read` is the value the element gives: its "val" attribute, or the first element it
    holds, as text that reads back to the same element (the framework writes it anew). */
bool readsAsHeld (const juce::String& read, const juce::XmlElement& value)
{
    const auto* held = value.getFirstChildElement();
    if (held == nullptr)
        return read == value.getStringAttribute ("val");
    const auto utf8 = read.toUTF8();
    const auto element = XmlElementReader::parse (utf8.getAddress(), utf8.sizeInBytes() - 1, StandaloneSettings::maxNestingDepth);
    return element != nullptr && element->isEquivalentTo (held, false);
}

std::string lossBetween (const HeldValues& held, const juce::StringPairArray& read)
{
    for (const auto& [name, value] : held.byName)
    {
        const auto index = read.getAllKeys().indexOf (name);
        if (index < 0)
            return "the file's value " + name.quoted().toStdString() + " is not read, and nothing is reported";
        if (! readsAsHeld (read.getAllValues()[index], *value))
            return "the file's value " + name.quoted().toStdString() + " reads as "
                   + read.getAllValues()[index].quoted().toStdString() + ", and nothing is reported";
    }
    return {};
}

bool holdsCopyAside (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    for (const auto& copy : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, file.getFileName() + ".damaged*"))
    {
        juce::MemoryBlock bytes;
        if (copy.loadFileAsData (bytes) && bytes.matches (data, size))
            return true;
    }
    return false;
}

std::string describe (const juce::StringPairArray& values, int index)
{
    if (index >= values.size())
        return "nothing";
    return (values.getAllKeys()[index].quoted() + " = " + values.getAllValues()[index].quoted()).toStdString();
}

/** The first value that differs between the two, for the fault message; empty when none does. */
std::string firstDifference (const juce::StringPairArray& before, const juce::StringPairArray& after)
{
    for (int i = 0; i < juce::jmax (before.size(), after.size()); ++i)
        if (before.getAllKeys()[i] != after.getAllKeys()[i] || before.getAllValues()[i] != after.getAllValues()[i])
            return "value " + std::to_string (i + 1) + " was " + describe (before, i) + ", is now " + describe (after, i);
    return {};
}
} // namespace

const char* const FuzzTarget::inputKind = "standalone settings file";

std::string FuzzTarget::faultIn (const std::uint8_t* data, std::size_t size)
{
    static const SettingsFolder settings;
    settings.holdOnly (data, size);
    const auto file = settings.options.getDefaultFile();

    auto first = StandaloneSettings::open (settings.options);
    const auto read = first.settings->getAllProperties();
    if (first.report.isEmpty())
    {
        if (auto loss = lossBetween (valuesHeldIn (data, size), read); ! loss.empty())
            return loss;
    }
    // An empty input leaves no file, so there is nothing to keep.
    else if (size > 0 && ! holdsCopyAside (file, data, size))
        return "the file's bytes are kept nowhere beside it, though opening reports:\n"
               + first.report.joinIntoString ("\n").toStdString();

    // As the player reads its audio set-up when it starts.
    first.settings->getXmlValue ("audioSetup");
    if (! first.settings->save())
        return "the settings cannot be written";
    first.settings.reset();

    const auto second = StandaloneSettings::open (settings.options);
    if (! second.report.isEmpty())
        return "the settings the framework wrote are set aside when opened again:\n"
               + second.report.joinIntoString ("\n").toStdString();
    if (auto difference = firstDifference (read, second.settings->getAllProperties()); ! difference.empty())
        return "the settings the framework wrote open with other values: " + difference;
    return {};
}
