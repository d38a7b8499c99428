#include "SavedState.h"

#include "PluginProcessor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace SavedState
{
namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356; // "VC2!", the framework's container

const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

bool startsWith (const char* text, std::size_t length, std::size_t at, const char* prefix) noexcept
{
    const auto prefixLength = std::strlen (prefix);
    return at + prefixLength <= length && std::memcmp (text + at, prefix, prefixLength) == 0;
}

/** Position just past `terminator` at or after `from`, or `length` when there is none. */
std::size_t skipPast (const char* text, std::size_t length, std::size_t from, const char* terminator) noexcept
{
    const auto terminatorLength = std::strlen (terminator);
    for (auto i = from; i + terminatorLength <= length; ++i)
        if (std::memcmp (text + i, terminator, terminatorLength) == 0)
            return i + terminatorLength;
    return length;
}

/** A value that is a finite number, written as nothing but that number. */
std::optional<double> finiteNumber (const juce::var& value)
{
    if (value.isVoid())
        return std::nullopt;
    if (value.isDouble() || value.isInt() || value.isInt64())
    {
        const double number = value;
        return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
    }

    const auto text = value.toString().trim();
    if (text.isEmpty())
        return std::nullopt;
    const auto* start = text.toRawUTF8();
    char* end = nullptr;
    const double number = std::strtod (start, &end);
    if (end != start + std::strlen (start) || ! std::isfinite (number))
        return std::nullopt;
    return number;
}
} // namespace

bool nestsTooDeep (const char* text, std::size_t length, int limit) noexcept
{
    int depth = 0;
    std::size_t i = 0;
    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (startsWith (text, length, i, "<!--"))
        {
            i = skipPast (text, length, i + 4, "-->");
            continue;
        }
        if (startsWith (text, length, i, "<![CDATA["))
        {
            i = skipPast (text, length, i + 9, "]]>");
            continue;
        }
        if (startsWith (text, length, i, "<!"))
            return true;
        if (startsWith (text, length, i, "<?"))
        {
            i = skipPast (text, length, i + 2, "?>");
            continue;
        }
        if (startsWith (text, length, i, "</"))
        {
            depth = std::max (0, depth - 1);
            i = skipPast (text, length, i + 2, ">");
            continue;
        }

        // An opening tag: find its end outside quoted attribute values.
        char quote = 0;
        auto j = i + 1;
        for (; j < length; ++j)
        {
            if (quote != 0)
            {
                if (text[j] == quote)
                    quote = 0;
            }
            else if (text[j] == '"' || text[j] == '\'')
                quote = text[j];
            else if (text[j] == '>')
                break;
        }
        const bool selfClosing = j < length && text[j - 1] == '/';
        if (! selfClosing && ++depth > limit)
            return true;
        i = j + 1;
    }
    return false;
}

std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return nullptr;

    const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (storedLength <= 0)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + 8;
    const auto length = static_cast<std::size_t> (std::min (sizeInBytes - 8, storedLength));
    if (nestsTooDeep (text, length, maxNestingDepth))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (length)));
}

void settleParameterChildren (juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto* id : ParameterIds::all)
    {
        juce::ValueTree chosen;
        for (int i = 0; i < restored.getNumChildren();)
        {
            auto child = restored.getChild (i);
            if (child.getProperty (idProperty).toString() != id)
            {
                ++i;
                continue;
            }
            if (! chosen.isValid() && child.hasType (paramType))
            {
                chosen = child;
                ++i;
                continue;
            }
            restored.removeChild (i, nullptr);
        }

        const double current = parameters.getRawParameterValue (id)->load();
        if (! chosen.isValid())
        {
            chosen = juce::ValueTree (paramType);
            chosen.setProperty (idProperty, juce::String (id), nullptr);
            restored.appendChild (chosen, nullptr);
        }
        const auto value = finiteNumber (chosen.getProperty (valueProperty));
        chosen.setProperty (valueProperty, value.value_or (current), nullptr);
    }
}
} // namespace SavedState

void VeskarAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void VeskarAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = SavedState::readXml (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    if (! restored.hasProperty (ParameterIds::interfaceLanguage))
        restored.setProperty (ParameterIds::interfaceLanguage, 0.0, nullptr);
    SavedState::settleParameterChildren (restored, parameters);
    parameters.replaceState (restored);
}
