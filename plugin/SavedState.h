#pragma once

// Reading a saved state safely: the binary XML container's checks, a guard against documents
// nested deep enough to exhaust the stack while parsed, and the settling of the restored
// tree's parameter children so that the parameter tree reads only what it should.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace SavedState
{
/** Deepest element nesting accepted; a saved state nests two deep. */
inline constexpr int maxNestingDepth = 64;

/** The XML document of a saved block, or null when the block is not one (null data, fewer than
    9 bytes, another magic number, a stored length of 0 or less, text that does not parse) or
    when its elements nest deeper than maxNestingDepth or it declares a document type (whose
    entities the parser would expand). Allocates. */
std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes);

/** True when the markup in `text` opens elements deeper than `limit` or holds a declaration
    (`<!` other than a comment or CDATA section). Scans without parsing, in constant stack. */
bool nestsTooDeep (const char* text, std::size_t length, int limit) noexcept;

/** Prepares a restored tree for the parameter tree: for every parameter, the first "PARAM" child
    with its id is the one read, and it must carry a finite number as "value"; a missing child is
    added and an invalid value replaced with the parameter's current value, so the parameter
    keeps it. Every other child naming a parameter's id (of another type, or a later duplicate)
    is removed, so it cannot change the parameter. Allocates. */
void settleParameterChildren (juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters);
} // namespace SavedState
