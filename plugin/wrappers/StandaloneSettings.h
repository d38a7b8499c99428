#pragma once

// Opens the standalone application's settings file so that no file, however damaged or unusual,
// stops the application or costs the user their settings without a word.
//
// The framework reads its settings file with its own XML parser, writes each value holding an
// element back as text with its own writer, and parses such values again when its player reads
// the audio set-up and whenever it saves. Both mishandle well-formed XML that the framework never
// writes itself: a processing instruction followed by text makes the parser loop for ever, text
// before an element with a long attribute list makes the writer crash, and a name beyond ASCII
// makes the parser drop the whole file. The player also decodes the saved plug-in state to a byte
// count it never checks (a negative one throws). So the file is read here with a parser made for
// untrusted input, its values are taken as the framework's loader would take them, and the
// framework's parser is only ever given what the framework's own writer wrote for those values.

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace StandaloneSettings
{
/** Largest settings file read; one holds a few kilobytes. The framework stores each value in a
    list it searches on every insertion, so a file of many small values costs time that grows
    with the square of its length; at this length it loads in well under a second. The largest
    saved plug-in state (SavedState::maxTextBytes of XML) fits in base64 nearly three times. */
inline constexpr juce::int64 maxFileBytes = 256 * 1024;

/** Deepest element nesting accepted in the file and in a value holding XML; the framework's
    writer nests four deep (the file, a value, the audio set-up, a MIDI input in it). Its parser
    recurses per level. */
inline constexpr int maxNestingDepth = 32;

struct Opened
{
    /** The settings, read from the options' file. Never null. */
    std::unique_ptr<juce::PropertiesFile> settings;
    /** One line for each thing set aside and where the user's bytes went, for standard error. */
    juce::StringArray report;
};

/** The settings file of `options` (its default file), opened so that the framework's parser reads
    nothing but its own writer's output:
    - a file that cannot be read (larger than maxFileBytes, refused by XmlElementReader, or whose
      root element is not "PROPERTIES") is renamed beside itself to "<name>.damaged" (or a
      numbered sibling when that exists), and the settings start empty;
    - a file that reads gives the values the framework's loader would take from its "VALUE"
      elements (an element a value holds is written as single-line text, from a tree that holds
      no text, comments or instructions), less two kinds that are left out: a saved plug-in state
      ("filterState") that declares more bytes than its base64 carries (see
      SavedState::base64DeclaresBeyondItsData), and a value starting with '<' that is not
      exactly what the framework's writer writes for the elements it holds;
    - when the file is exactly what the framework writes for those values, as every file it
      saved is, it is read as it is; otherwise its bytes are first copied to "<name>.damaged" (or
      a numbered sibling), then it is written again with those values by the framework's writer.
    When the file can be neither moved aside nor copied and written again, the settings start
    with what could be read and are never saved, so the user's file stays as it is. */
Opened open (const juce::PropertiesFile::Options& options);
} // namespace StandaloneSettings
