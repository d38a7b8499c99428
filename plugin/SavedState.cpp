/*
 * Saves the parameter tree as the framework's binary XML container with its numbers written as
 * locale-independent text, and restores a block only after a chain of checks. setStateInformation
 * calls readState, which uses readXml to check the container header, the stored length and the
 * text size, then parses the text with the untrusted-input reader. readState then refuses a wrong
 * root tag, an oversized base64 count or a repeated property name. A surviving tree gets
 * interfaceLanguage if it lacks it, then settleParameterChildren leaves one finite PARAM value per
 * parameter before replaceState sees it.
 */
#include "SavedState.h"

#include "PluginProcessor.h"
#include "XmlElementReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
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

/** A value that is a finite number, written as nothing but that number, with a decimal point
    whatever the process's locale (strtod would follow LC_NUMERIC and stop at the point under a
    decimal-comma locale). A leading '+' is let through, as strtod did. */
std::optional<double> finiteNumber (const juce::var& value)
{
    // A missing property yields nothing, so settleParameterChildren falls back to the parameter's
    // current value.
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
    // from_chars refuses a leading '+', so one is skipped, but not before '-': "+-1" stays refused
    // instead of reading as -1, and a lone "+" fails below.
    if (last - first > 1 && *first == '+' && first[1] != '-')
        ++first;

    double number = 0.0;
    // from_chars ignores the locale; end != last refuses trailing text such as "0,5" or "1.5dB".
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
    // Zero, NaN and infinity fall here too: 0.0 prints as "0.000000000000000e+00", loses its zero
    // exponent and trailing zeros, and becomes "0.0".
    const bool scientific = ! (magnitude > 1.0e-5 && magnitude < 1.0e6);
    // Decimals make sixteen significant digits: 33.3 passes the 1e1 step, giving 14 decimals plus
    // 2 integer digits; 0.5 gains one, giving 16 decimals.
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
        // "9.536743164062500e-07" keeps "e-7" here, and its mantissa is trimmed below to
        // "9.5367431640625".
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
        // Only doubles are rewritten; ints, strings and binary properties keep their stored form.
        if (const auto& value = tree.getProperty (name); value.isDouble())
            tree.setProperty (name, numberText (value), nullptr);
    }
    for (auto child : tree)
        writeNumbersAsText (child);
}

std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes)
{
    // Eight header bytes, a magic number and a length, must be followed by at least one text byte.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return nullptr;

    // A stored length above INT_MAX turns negative here and is refused below.
    const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (storedLength <= 0)
        return nullptr;

    // The framework reads the text up to its first zero byte: a stored length beyond the data
    // takes in the container's closing zero.
    const auto* text = static_cast<const char*> (data) + 8;
    // Bounded by both the block and the stored length, so the search never reads past the data.
    const auto* const end = text + std::min (sizeInBytes - 8, storedLength);
    const auto length = static_cast<std::size_t> (std::find (text, end, '\0') - text);
    if (length > maxTextBytes)
        return nullptr;
    return XmlElementReader::parse (text, length, maxNestingDepth);
}

bool base64DeclaresBeyondItsData (juce::StringRef text)
{
    // The count is read as the framework reads it: the text before the first '.' as an int.
    const auto dot = juce::CharacterFunctions::find (text.text, static_cast<juce::juce_wchar> ('.'));
    if (dot.isEmpty())
        return false;
    // "3.AAAA" declares 3 bytes; four characters carry (24 + 7) / 8 = 3, so it passes, while
    // "100.AAAA" is refused.
    const auto declaredBytes = static_cast<juce::int64> (juce::String (text.text, dot).getIntValue());
    const auto characters = static_cast<juce::int64> ((dot + 1).length());
    return declaredBytes < 0 || declaredBytes > (characters * 6 + 7) / 8;
}

std::optional<juce::MemoryBlock> decodeBase64 (juce::StringRef text)
{
    juce::MemoryBlock block;
    // The count is checked first because fromBase64Encoding sizes the block to it before decoding.
    if (base64DeclaresBeyondItsData (text) || ! block.fromBase64Encoding (text))
        return std::nullopt;
    return block;
}

bool declaresBinaryBeyondItsData (const juce::XmlElement& element)
{
    for (int i = 0, count = element.getNumAttributes(); i < count; ++i)
        if (element.getAttributeName (i).startsWith ("base64:") && base64DeclaresBeyondItsData (element.getAttributeValue (i)))
            return true;

    // Depth is bounded by readXml's nesting limit.
    for (const auto* child : element.getChildIterator())
        if (declaresBinaryBeyondItsData (*child))
            return true;
    return false;
}

bool repeatsAPropertyName (const juce::ValueTree& tree)
{
    // One set per node: the same name on different nodes is allowed.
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
    // The binary check runs on the XML because building the tree would already decode base64
    // attributes.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()) || declaresBinaryBeyondItsData (*xml))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    return repeatsAPropertyName (tree) ? juce::ValueTree() : tree;
}

void settleParameterChildren (juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto* id : ParameterIds::all)
    {
        juce::ValueTree chosen;
        // i advances only when a child is kept; a removal moves the next child into slot i.
        for (int i = 0; i < restored.getNumChildren();)
        {
            auto child = restored.getChild (i);
            if (child.getProperty (idProperty).toString() != id)
            {
                ++i;
                continue;
            }
            // The first PARAM child with this id is kept, even when a non-PARAM child with the id
            // came before it and is removed.
            if (! chosen.isValid() && child.hasType (paramType))
            {
                chosen = child;
                ++i;
                continue;
            }
            restored.removeChild (i, nullptr);
        }

        // Read before any change, as the fallback for a missing or unreadable value.
        const double current = parameters.getRawParameterValue (id)->load();
        if (! chosen.isValid())
        {
            chosen = juce::ValueTree (paramType);
            chosen.setProperty (idProperty, juce::String (id), nullptr);
            restored.appendChild (chosen, nullptr);
        }
        const auto value = finiteNumber (chosen.getProperty (valueProperty));
        // The value is stored back as a double, so the parameter tree never sees text: "0,5" fails
        // finiteNumber and the current value is written.
        chosen.setProperty (valueProperty, value.value_or (current), nullptr);
    }
}
} // namespace SavedState

void VeskarAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A copy, so the live tree keeps its doubles while this one is rewritten as text.
    auto state = parameters.copyState();
    SavedState::writeNumbersAsText (state);
    // When createXml gives nothing, destData is left as it was.
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VeskarAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto restored = SavedState::readState (data, sizeInBytes, parameters.state.getType());
    // A refused block changes nothing; the current state stays.
    if (! restored.isValid())
        return;

    // A state without interfaceLanguage gets 0.0.
    if (! restored.hasProperty (ParameterIds::interfaceLanguage))
        restored.setProperty (ParameterIds::interfaceLanguage, 0.0, nullptr);
    SavedState::settleParameterChildren (restored, parameters);
    parameters.replaceState (restored);
}
