#pragma once

// Reading a saved state safely: the binary XML container's checks, a guard against documents
// nested deep enough to exhaust the stack while parsed, and the settling of the restored
// tree's parameter children so that the parameter tree reads only what it should. Numbers are
// written and read as text the same way under every locale.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace SavedState
{
/** Deepest element nesting accepted; a saved state nests two deep. */
inline constexpr int maxNestingDepth = 64;

/** The XML document of a saved block, or null when the block is not one (null data, fewer than
    9 bytes, another magic number, a stored length of 0 or less, text that is not well-formed
    UTF-8 or does not parse) or when its markup is refused (see holdsRefusedMarkup). Allocates. */
std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes);

/** True when `text`, up to its first zero byte, is well-formed UTF-8: no overlong form, no
    surrogate, nothing beyond U+10FFFF, no sequence cut short. The framework's parser steps over
    a malformed sequence by the length its first byte claims, even past the end of the text, and
    its own check lets overlong forms through, which then save as other text. */
bool isWellFormedUtf8 (const char* text, std::size_t length) noexcept;

/** True when the markup in `text` holds what the framework's parser must not see: elements
    nested deeper than `nestingLimit` (the parser recurses per level), a declaration (`<!` other
    than a comment or CDATA section: a document type's entities would be expanded), a
    processing instruction other than a leading XML declaration (on which the parser can loop
    for ever), or a '<' inside a tag (which it may read as markup the scan did not count).
    Scans without parsing, in constant stack. */
bool holdsRefusedMarkup (const char* text, std::size_t length, int nestingLimit) noexcept;

/** True when a node of the tree holds two properties of one name: its element repeated an
    attribute (which well-formed XML forbids and the framework's parser lets through), or had
    both "x" and "base64:x". The parameter tree would read the first and a later save write the
    last, so such a state is refused. */
bool repeatsAPropertyName (const juce::ValueTree& tree);

/** The tree a saved block restores: the block's XML (see readXml) as a tree, when its root tag
    is `stateType` in any letter case and no node repeats a property name; otherwise an invalid
    tree. Allocates. */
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
