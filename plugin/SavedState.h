#pragma once

// Reading a saved state safely: the binary XML container's checks, the XML read by a parser made
// for untrusted input (never the framework's own), and the settling of the restored tree's
// parameter children so that the parameter tree reads only what it should. Numbers are written
// and read as text the same way under every locale.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace SavedState
{
/** Deepest element nesting accepted; a saved state nests two deep. A tree made from the
    document recurses per level, so the limit keeps a host's stack safe. */
inline constexpr int maxNestingDepth = 64;

/** Longest XML text accepted, in bytes; a saved state holds a few hundred. The framework builds
    and saves a tree in time that grows with the square of an element's attributes or children,
    so a longer text could hold a host for minutes; at this length it takes under a second. */
inline constexpr std::size_t maxTextBytes = 64 * 1024;

/** The XML document of a saved block, read by XmlElementReader, or null when the block is not
    one: null data, fewer than 9 bytes, another magic number, a stored length of 0 or less, text
    (up to its first zero byte) longer than maxTextBytes, or text that the reader refuses: not
    well-formed XML in well-formed UTF-8, a document type declaration, or elements nested deeper
    than maxNestingDepth. Allocates. */
std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes);

/** True when a text in the framework's base64 form ("<byte count>.<base64 characters>", as
    juce::MemoryBlock::toBase64Encoding writes it) declares a negative byte count or more bytes
    than its characters carry. MemoryBlock::fromBase64Encoding sizes the block to the count before
    decoding: a negative count throws, a large one takes gigabytes. A text without a '.' is not
    one (the framework decodes nothing from it), so it declares nothing. */
bool base64DeclaresBeyondItsData (juce::StringRef text);

/** The bytes of a text in the framework's base64 form, decoded as
    juce::MemoryBlock::fromBase64Encoding decodes them, or nothing when the text has no '.' or
    declares more than it carries (see base64DeclaresBeyondItsData). Allocates at most about
    three quarters of the text's length. */
std::optional<juce::MemoryBlock> decodeBase64 (juce::StringRef text);

/** True when an attribute of the element or of a descendant is one that a tree reads as binary
    data ("base64:x") and declares beyond its data (see base64DeclaresBeyondItsData). Recurses
    per level. */
bool declaresBinaryBeyondItsData (const juce::XmlElement& element);

/** True when a node of the tree holds two properties of one name: its element had both "x" and
    "base64:x", which the tree reads as two properties "x" (a repeated attribute is not XML, so
    the reader refuses it). The parameter tree would read the first and a later save write the
    last, so such a state is refused. */
bool repeatsAPropertyName (const juce::ValueTree& tree);

/** The tree a saved block restores: the block's XML (see readXml) as a tree, when its root tag
    is `stateType` in any letter case, no binary attribute declares more than it carries and no
    node repeats a property name; otherwise an invalid tree. Allocates. */
juce::ValueTree readState (const void* data, int sizeInBytes, const juce::Identifier& stateType);

/** The framework's text for a number, as juce::var writes it ("0.0", "1.5", "33.29999923706055",
    "9.5367431640625e-7"), always with a decimal point: the framework's own writer follows the
    global C++ locale, under which it would save "1,5" or "48.000,0". */
juce::String numberText (double number);

/** Replaces every double-precision property of the tree and its descendants with its numberText,
    so that the XML written from the tree reads the same under every locale. Allocates. */
void writeNumbersAsText (juce::ValueTree& tree);

/** Prepares a restored tree for the parameter tree: for every parameter, the first "PARAM" child
    with its id is the one read, and it must carry a finite number as "value" (text with a
    decimal point, under every locale, surrounding white space allowed); a missing child is
    added and an invalid value replaced with the parameter's current value, so the parameter
    keeps it. Every other child naming a parameter's id (of another type, or a later duplicate)
    is removed, so it cannot change the parameter. Allocates. */
void settleParameterChildren (juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters);
} // namespace SavedState
