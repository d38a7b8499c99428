#include "SavedState.h"

#include "PluginProcessor.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <string>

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

/** A value that is a finite number, written as nothing but that number, with a decimal point
    whatever the process's locale (strtod would follow LC_NUMERIC and stop at the point under a
    decimal-comma locale). A leading '+' is let through, as strtod did. */
std::optional<double> finiteNumber (const juce::var& value)
{
    if (value.isVoid())
        return std::nullopt;
    if (value.isDouble() || value.isInt() || value.isInt64())
    {
        const double number = value;
        return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
    }

    const auto text = value.toString().trim().toStdString();
    const auto* first = text.data();
    const auto* const last = first + text.size();
    if (last - first > 1 && *first == '+' && first[1] != '-')
        ++first;

    double number = 0.0;
    const auto [end, error] = std::from_chars (first, last, number);
    if (error != std::errc() || end != last || ! std::isfinite (number))
        return std::nullopt;
    return number;
}
} // namespace

juce::String numberText (double number)
{
    // The framework's choice: sixteen significant digits in fixed notation between 1e-5 and 1e6,
    // sixteen in scientific notation outside.
    const auto magnitude = std::abs (number);
    const bool scientific = ! (magnitude > 1.0e-5 && magnitude < 1.0e6);
    int decimals = 15;
    if (! scientific)
    {
        for (const double power : { 1.0e5, 1.0e4, 1.0e3, 1.0e2, 1.0e1 })
            decimals -= magnitude >= power ? 1 : 0;
        for (const double power : { 1.0, 1.0e-1, 1.0e-2, 1.0e-3, 1.0e-4 })
            decimals += magnitude < power ? 1 : 0;
    }

    std::array<char, 64> buffer {};
    const auto written = std::to_chars (buffer.data(), buffer.data() + buffer.size(), number,
                                        scientific ? std::chars_format::scientific : std::chars_format::fixed,
                                        decimals);
    std::string text (buffer.data(), written.ptr);

    // Then shortened as the framework shortens: an exponent loses its '+' and leading zeros, and
    // goes when it is zero; the decimals lose their trailing zeros but keep one digit.
    std::string exponent;
    if (const auto e = text.find ('e'); e != std::string::npos)
    {
        const auto digits = text.find_first_not_of ("+-0", e + 1);
        if (digits != std::string::npos)
            exponent = (text[e + 1] == '-' ? "e-" : "e") + text.substr (digits);
        text.erase (e);
    }
    if (const auto point = text.find ('.'); point != std::string::npos)
        text.erase (std::max (text.find_last_not_of ('0') + 1, point + 2));
    return text + exponent;
}

void writeNumbersAsText (juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        if (const auto& value = tree.getProperty (name); value.isDouble())
            tree.setProperty (name, numberText (value), nullptr);
    }
    for (auto child : tree)
        writeNumbersAsText (child);
}

bool isWellFormedUtf8 (const char* text, std::size_t length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    std::size_t i = 0;
    while (i < length && bytes[i] != 0)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The continuation bytes a lead byte needs, and the range its first one must lie in,
        // which rules out overlong forms, surrogates and code points beyond U+10FFFF.
        std::size_t continuations = 0;
        unsigned char low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)      continuations = 1;
        else if (lead == 0xe0)                 { continuations = 2; low = 0xa0; }
        else if (lead >= 0xe1 && lead <= 0xec) continuations = 2;
        else if (lead == 0xed)                 { continuations = 2; high = 0x9f; }
        else if (lead >= 0xee && lead <= 0xef) continuations = 2;
        else if (lead == 0xf0)                 { continuations = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) continuations = 3;
        else if (lead == 0xf4)                 { continuations = 3; high = 0x8f; }
        else                                   return false;

        if (length - i <= continuations)
            return false;
        for (std::size_t k = 1; k <= continuations; ++k)
        {
            const auto byte = bytes[i + k];
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xbf))
                return false;
        }
        i += continuations + 1;
    }
    return true;
}

bool holdsRefusedMarkup (const char* text, std::size_t length, int nestingLimit) noexcept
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
            // Inside an element the framework's parser loops for ever on a processing
            // instruction that text follows: only the XML declaration, first, is let through.
            if (i != 0)
                return true;
            i = skipPast (text, length, i + 2, "?>");
            continue;
        }
        if (startsWith (text, length, i, "</"))
        {
            // A '<' before the closing tag's end is not XML either, and the parser reads on into
            // it as markup (an entity before such a tag made it loop for ever).
            auto j = i + 2;
            while (j < length && text[j] != '>' && text[j] != '<')
                ++j;
            if (j < length && text[j] == '<')
                return true;
            depth = std::max (0, depth - 1);
            i = j + 1;
            continue;
        }

        // An opening tag: find its end outside quoted attribute values. A '<' anywhere in it is
        // not XML, and past a malformed attribute the parser would read it as markup.
        char quote = 0;
        auto j = i + 1;
        for (; j < length; ++j)
        {
            if (text[j] == '<')
                return true;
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
        if (! selfClosing && ++depth > nestingLimit)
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
    if (! isWellFormedUtf8 (text, length) || holdsRefusedMarkup (text, length, maxNestingDepth))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (length)));
}

bool repeatsAPropertyName (const juce::ValueTree& tree)
{
    std::set<juce::String> names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (! names.insert (tree.getPropertyName (i).toString()).second)
            return true;

    for (const auto& child : tree)
        if (repeatsAPropertyName (child))
            return true;
    return false;
}

juce::ValueTree readState (const void* data, int sizeInBytes, const juce::Identifier& stateType)
{
    const auto xml = readXml (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    return repeatsAPropertyName (tree) ? juce::ValueTree() : tree;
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
    auto state = parameters.copyState();
    SavedState::writeNumbersAsText (state);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VeskarAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto restored = SavedState::readState (data, sizeInBytes, parameters.state.getType());
    if (! restored.isValid())
        return;

    if (! restored.hasProperty (ParameterIds::interfaceLanguage))
        restored.setProperty (ParameterIds::interfaceLanguage, 0.0, nullptr);
    SavedState::settleParameterChildren (restored, parameters);
    parameters.replaceState (restored);
}
