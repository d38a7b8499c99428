#pragma once

// Reads XML from untrusted bytes (a host's saved project) with expat, a parser made and fuzzed for
// such input, into the framework's element tree, so that the framework's own parser never sees
// them: it over-reads and loops for ever on some malformed documents.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace XmlElementReader
{
/** The elements of the XML document in `text` with their attributes, in document order; text,
    CDATA sections, comments and processing instructions are left out, as a juce::ValueTree made
    from the result would leave them out. The text is read as UTF-8 whatever encoding it
    declares, as the framework reads it. Null when the text is not a well-formed XML document in
    well-formed UTF-8, when it holds a document type declaration (whose entities would be
    expanded) or nests elements deeper than `nestingLimit`. That includes references to the
    characters XML forbids (controls other than tab and line ends, U+FFFE, U+FFFF), which the
    framework writes for them and its own reader takes. Every name the parser takes is one
    the framework takes too: both follow XML's rule for names. Parses without recursion;
    allocates. */
std::unique_ptr<juce::XmlElement> parse (const char* text, std::size_t length, int nestingLimit);
} // namespace XmlElementReader
