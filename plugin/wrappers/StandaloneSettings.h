#pragma once

// Opens the standalone application's settings file so that a damaged one never stops the
// application: the framework reads the file, and the values its player reads back, with its own
// XML parser (which never returns on some damaged markup) and decodes the saved plug-in state to
// a byte count it never checks (a negative one throws). What cannot be read safely is set aside,
// never deleted.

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

/** The settings file of `options` (its default file), read as the framework reads it once it has
    been checked with XmlElementReader:
    - a file that cannot be read (larger than maxFileBytes, refused by the reader, or whose root
      element is not "PROPERTIES") is renamed beside itself to "<name>.damaged" (or a numbered
      sibling when that exists), and the settings start empty;
    - in a file that reads, a saved plug-in state ("filterState") that declares more bytes than
      its base64 carries (see SavedState::base64DeclaresBeyondItsData), and a value starting with
      '<' that the reader refuses (the framework parses "audioSetup" as XML when its player reads
      it, and every value when it writes the file), are removed from the settings, after the
      file's bytes were copied to "<name>.damaged" (or a numbered sibling): a later save leaves
      them out;
    - a good file, or none, is read as the framework reads it and left as it is.
    When the file cannot be moved aside, the settings start empty and are never saved. */
Opened open (const juce::PropertiesFile::Options& options);
} // namespace StandaloneSettings
