/*
 * Checks that the processor saves its state in the framework's container (four magic bytes, a
 * little-endian text length, XML text, a closing zero byte), that another instance restores it to
 * the same values, and that any block that is not well-formed state changes nothing at all. Most
 * tests first move every parameter off its default, so a refused restore shows up as values that
 * stayed moved. The last tests feed random trees and numbers to `SavedState`'s own reader and
 * number writer and require the same result the framework's reader and `juce::var` give.
 */
#include "PluginProcessor.h"
#include "fuzz/StateRoundTrip.h"
#include "SavedState.h"
#include "support/JuceTestEnvironment.h"
#include "support/ProcessorState.h"
#include "support/StateContainer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using ProcessorState::Values, ProcessorState::parameterValues, ProcessorState::saved, ProcessorState::restore;

// Takes the value in the parameter's own units and turns it into the 0..1 form the host side
// expects with `convertTo0to1`; the id must name an existing parameter, since the pointer is used
// without a check.
void setParameter (VeskarAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** A processor whose parameters all differ from their defaults. */
void moveEveryParameter (VeskarAudioProcessor& processor)
{
    // Each value differs from the defaults the fresh-instance test expects (0, 0, 0, 0, 100), so
    // an unwanted restore of any single parameter is caught.
    setParameter (processor, "alignmentMode", 1.0f);
    setParameter (processor, "interfaceLanguage", 1.0f);
    setParameter (processor, "delayOffsetMs", -4.5f);
    setParameter (processor, "polarityMode", 2.0f);
    setParameter (processor, "phaseAmount", 37.5f);
}

// Listed in the order of `ParameterIds::all`, which the loops below rely on when they index both
// with the same i. The values are compared with exact equality after going through the 0..1 form.
const Values movedValues { 1.0f, 1.0f, -4.5f, 2.0f, 37.5f };

// Wraps the text's UTF-8 bytes in the container, so each test can write only the XML it cares
// about.
juce::MemoryBlock containerFor (const juce::String& text)
{
    return StateContainer::aroundBytes (text.toStdString());
}

// Parses with the framework's own `getXmlFromBinary`, so every test that uses this also checks
// that the framework accepts what the processor wrote; a refused block gives null.
std::unique_ptr<juce::XmlElement> savedXml (VeskarAudioProcessor& processor)
{
    const auto block = saved (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

// Finds the first direct child whose "id" attribute matches, whatever its tag is, so callers check
// the tag themselves; gives nullptr when no child matches.
const juce::XmlElement* paramChild (const juce::XmlElement& root, const char* id)
{
    for (const auto* child : root.getChildIterator())
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}
} // namespace

TEST (SavedState, aFreshInstanceSavesFiveDefaultParamsInTheFrameworkContainer)
{
    VeskarAudioProcessor processor;
    const auto block = saved (processor);
    // The header is 8 bytes and the trailing zero is 1, so any block with text is longer than 9
    // bytes. The stored length counts only the text: a 100-byte block stores 91.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text runs from byte 8 up to, but not including, the final zero byte.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), static_cast<int> (block.getSize() - 9));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VeskarState>")) << text;

    const auto xml = savedXml (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VeskarState");
    EXPECT_EQ (xml->getNumAttributes(), 0);
    ASSERT_EQ (xml->getNumChildElements(), 5);
    // These are in the order of `ParameterIds::all`: only phaseAmount defaults to 100. The -1
    // fallback below makes a missing value attribute fail rather than match.
    const double defaults[] = { 0, 0, 0, 0, 100 };
    for (std::size_t i = 0; i < 5; ++i)
    {
        const auto* child = paramChild (*xml, ParameterIds::all[i]);
        ASSERT_NE (child, nullptr) << ParameterIds::all[i];
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getDoubleAttribute ("value", -1.0), defaults[i]) << ParameterIds::all[i];
    }
}

TEST (SavedState, aRestoredBlockGivesAnotherInstanceTheSameValuesAndTheLanguageRootProperty)
{
    VeskarAudioProcessor source;
    moveEveryParameter (source);
    VeskarAudioProcessor destination;
    restore (destination, saved (source));
    EXPECT_EQ (parameterValues (destination), movedValues);

    const auto xml = savedXml (destination);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 1);
    // A fresh instance saves no root attribute, yet after a restore the instance saves the
    // interfaceLanguage root property as the text "0.0", while its parameter of the same name
    // holds 1.
    EXPECT_EQ (xml->getStringAttribute ("interfaceLanguage"), "0.0");
    EXPECT_EQ (xml->getNumChildElements(), 5);
}

TEST (SavedState, aRootLanguagePropertyIsKeptAndNeverSetsTheParameter)
{
    VeskarAudioProcessor processor;
    // The root attribute says 1 and the PARAM child says 0; the parameter takes 0 from the child,
    // and the root text "1" is saved back just as it was read.
    restore (processor, containerFor ("<VeskarState interfaceLanguage=\"1\"><PARAM id=\"interfaceLanguage\" value=\"0\"/></VeskarState>"));
    EXPECT_EQ (processor.parameters.getRawParameterValue ("interfaceLanguage")->load(), 0.0f);

    const auto xml = savedXml (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getStringAttribute ("interfaceLanguage"), "1");
}

TEST (SavedState, parametersWithoutAUsableParamChildKeepTheirValuesAndAreSavedWithThem)
{
    struct Case { const char* what; const char* xml; };
    // In every case the root is right but no child gives a usable value. "12abc" shows that a
    // number with trailing text is refused outright rather than read as 12, and lowercase "param"
    // shows that child tags must match case exactly, unlike the root tag.
    const Case cases[] = {
        { "no children", "<VeskarState/>" },
        { "children without values",
          "<VeskarState><PARAM id=\"alignmentMode\"/><PARAM id=\"interfaceLanguage\"/><PARAM id=\"delayOffsetMs\"/>"
          "<PARAM id=\"polarityMode\"/><PARAM id=\"phaseAmount\"/></VeskarState>" },
        { "unparsable and non-finite values",
          "<VeskarState><PARAM id=\"alignmentMode\" value=\"music\"/><PARAM id=\"interfaceLanguage\" value=\"\"/>"
          "<PARAM id=\"delayOffsetMs\" value=\"nan\"/><PARAM id=\"polarityMode\" value=\"inf\"/>"
          "<PARAM id=\"phaseAmount\" value=\"12abc\"/></VeskarState>" },
        { "children that are not PARAM",
          "<VeskarState><OTHER id=\"alignmentMode\" value=\"0\"/><param id=\"interfaceLanguage\" value=\"0\"/>"
          "<OTHER id=\"delayOffsetMs\" value=\"3\"/><X id=\"polarityMode\" value=\"1\"/>"
          "<Y id=\"phaseAmount\" value=\"5\"/></VeskarState>" },
        { "unknown ids", "<VeskarState><PARAM id=\"gain\" value=\"3\"/><PARAM value=\"1\"/></VeskarState>" },
    };

    for (const auto& c : cases)
    {
        VeskarAudioProcessor processor;
        moveEveryParameter (processor);
        restore (processor, containerFor (c.xml));
        // A restore without usable values leaves the moved values in place, and the save that
        // follows writes those values back as PARAM children.
        EXPECT_EQ (parameterValues (processor), movedValues) << c.what;

        const auto xml = savedXml (processor);
        ASSERT_NE (xml, nullptr) << c.what;
        for (std::size_t i = 0; i < 5; ++i)
        {
            const auto* child = paramChild (*xml, ParameterIds::all[i]);
            ASSERT_NE (child, nullptr) << c.what << " " << ParameterIds::all[i];
            EXPECT_EQ (child->getTagName(), "PARAM") << c.what;
            EXPECT_EQ (child->getDoubleAttribute ("value", -99.0), movedValues[i]) << c.what << " " << ParameterIds::all[i];
        }
    }
}

TEST (SavedState, aPartialStateSetsOnlyTheParametersItNames)
{
    VeskarAudioProcessor processor;
    moveEveryParameter (processor);
    // The padded " 50 " is accepted, so the spaces around a number are allowed; the three
    // parameters it does not name keep their moved values.
    restore (processor, containerFor ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"3.33\"/>"
                                      "<PARAM id=\"phaseAmount\" value=\" 50 \"/></VeskarState>"));
    const Values expected { 1.0f, 1.0f, 3.33f, 2.0f, 50.0f };
    EXPECT_EQ (parameterValues (processor), expected);
}

TEST (SavedState, theRootTagMatchesInAnyLetterCaseAndTheRestoredCaseIsSavedAfterwards)
{
    VeskarAudioProcessor processor;
    // The root matches while ignoring letter case, and the saved tag keeps the spelling it was
    // restored with rather than "VeskarState".
    restore (processor, containerFor ("<veskarSTATE><PARAM id=\"polarityMode\" value=\"1\"/></veskarSTATE>"));
    EXPECT_EQ (processor.parameters.getRawParameterValue ("polarityMode")->load(), 1.0f);
    const auto xml = savedXml (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "veskarSTATE");
}

TEST (SavedState, blocksThatAreNotOurStateChangeNothing)
{
    const auto good = containerFor ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"7\"/></VeskarState>");

    auto wrongMagic = good;
    // The first byte is part of the magic.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = good;
    // The uint32 at index 1 is bytes 4..7, the stored text length. 0x80000000 below is negative
    // when read as a signed int.
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;
    auto negativeLength = good;
    static_cast<juce::uint32*> (negativeLength.getData())[1] = 0x80000000u;
    // Only the 8-byte header, with no text and no closing zero.
    juce::MemoryBlock eightBytes (good.getData(), 8);

    struct Case { const char* what; juce::MemoryBlock block; };
    // Each block holds a usable delayOffsetMs of 7, so a reader that applied any part of a flawed
    // block would show 7. Every case must be refused as a whole.
    const Case cases[] = {
        { "another root tag", containerFor ("<OtherState><PARAM id=\"delayOffsetMs\" value=\"7\"/></OtherState>") },
        { "wrong magic", wrongMagic },
        { "stored length 0", zeroLength },
        { "negative stored length", negativeLength },
        { "8 bytes", eightBytes },
        { "text that does not parse", containerFor ("<VeskarState><PARAM id=") },
        { "a repeated attribute", containerFor ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"x\" value=\"7\"/></VeskarState>") },
        { "an attribute repeated in base64",
          containerFor ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"7\" base64:value=\""
                        + juce::MemoryBlock ("3", 1).toBase64Encoding() + "\"/></VeskarState>") },
        { "binary data of a negative length", containerFor ("<VeskarState base64:note=\"-4.AB\"><PARAM id=\"delayOffsetMs\" value=\"7\"/></VeskarState>") },
        { "binary data longer than its text",
          containerFor ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"7\" base64:note=\"2000000000.AB\"/></VeskarState>") },
        { "a repeated root attribute", containerFor ("<VeskarState a=\"1\" a=\"2\"><PARAM id=\"delayOffsetMs\" value=\"7\"/></VeskarState>") },
        { "an unfinished character reference",
          containerFor ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"7\"/>&#</VeskarState>") },
        { "a closing tag that does not match", containerFor ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"7\"></VeskarState>") },
        { "a '<' inside an attribute value", containerFor ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"<7\"/></VeskarState>") },
        { "text after the root element", containerFor ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"7\"/></VeskarState><x/>") },
        { "text that is not UTF-8",
          StateContainer::aroundBytes ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"7\"/><!-- \xff --></VeskarState>") },
        { "an overlong UTF-8 form",
          StateContainer::aroundBytes ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"7\"/><!-- \xc1\xad --></VeskarState>") },
        { "a document type with entities",
          containerFor ("<!DOCTYPE VeskarState [<!ENTITY e \"<PARAM id='delayOffsetMs' value='7'/>\">]><VeskarState>&e;</VeskarState>") },
        { "a document type without entities",
          containerFor ("<!DOCTYPE VeskarState><VeskarState><PARAM id=\"delayOffsetMs\" value=\"7\"/></VeskarState>") },
    };

    for (const auto& c : cases)
    {
        VeskarAudioProcessor processor;
        moveEveryParameter (processor);
        // The save is compared as well as the values, so a change to root properties, which are
        // not parameters, is also caught.
        const auto before = saved (processor);
        restore (processor, c.block);
        EXPECT_EQ (parameterValues (processor), movedValues) << c.what;
        EXPECT_EQ (saved (processor), before) << c.what;
    }

    VeskarAudioProcessor processor;
    moveEveryParameter (processor);
    // Null data and a negative size must both be ignored without a crash.
    processor.setStateInformation (nullptr, 100);
    processor.setStateInformation (good.getData(), -5);
    EXPECT_EQ (parameterValues (processor), movedValues);
}

TEST (SavedState, aTextLongerThanASavedStateCanBeIsRefused)
{
    // Padded with a comment to the limit, and then one byte over it; a zero byte ends the text.
    const std::string start = "<VeskarState><PARAM id=\"delayOffsetMs\" value=\"7\"/><!--", end = "--></VeskarState>";
    // The padding makes the whole text exactly `SavedState::maxTextBytes` long, whatever that
    // limit is. The zero-byte case shows that bytes after the terminator do not count; the leading
    // space makes the third case one byte too long.
    const std::string atTheLimit = start + std::string (SavedState::maxTextBytes - start.size() - end.size(), 'x') + end;
    struct Case { const char* what; std::string text; bool restores; };
    const Case cases[] = {
        { "at the limit", atTheLimit, true },
        { "at the limit, then a zero byte and more", atTheLimit + std::string ("\0xx", 3), true },
        { "one byte over the limit", " " + atTheLimit, false },
    };
    for (const auto& c : cases)
    {
        VeskarAudioProcessor processor;
        restore (processor, StateContainer::aroundBytes (c.text));
        // A fresh processor holds 0 for delayOffsetMs, so a refused text leaves 0, not 7.
        EXPECT_EQ (processor.parameters.getRawParameterValue ("delayOffsetMs")->load(), c.restores ? 7.0f : 0.0f) << c.what;
    }
}

TEST (SavedState, aStoredLengthBeyondTheDataIsCutToTheData)
{
    auto block = containerFor ("<VeskarState><PARAM id=\"phaseAmount\" value=\"25\"/></VeskarState>");
    // Stores a length of 1000000, far beyond the few dozen bytes of text the block holds; the
    // reader uses only the bytes that are present, so phaseAmount still restores to 25.
    static_cast<juce::uint32*> (block.getData())[1] = 1000000;
    VeskarAudioProcessor processor;
    restore (processor, block);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("phaseAmount")->load(), 25.0f);
}

TEST (SavedState, aDeeplyNestedBlockIsRefusedOnASmallStack)
{
    // There are 100000 levels of `<a>`; the PARAM sits directly under the root, so it would set 7
    // if the reader accepted the nesting instead of refusing it.
    constexpr int depth = 100000;
    juce::String text ("<VeskarState>");
    // Each level adds 7 bytes ("<a>" plus "</a>"), so 8 per level plus 64 bytes for the root and
    // PARAM leaves spare room.
    text.preallocateBytes (static_cast<size_t> (depth) * 8 + 64);
    for (int i = 0; i < depth; ++i)
        text << "<a>";
    for (int i = 0; i < depth; ++i)
        text << "</a>";
    text << "<PARAM id=\"delayOffsetMs\" value=\"7\"/></VeskarState>";
    const auto block = containerFor (text);

    VeskarAudioProcessor processor;
    moveEveryParameter (processor);

    // A host may restore on a thread with a small stack.
    struct Restorer : juce::Thread
    {
        // The thread gets a 512 KiB stack, so a reader that recursed once per level would run out
        // of stack here.
        Restorer (VeskarAudioProcessor& p, const juce::MemoryBlock& b) : Thread ("restore", 512 * 1024), processor (p), block (b) {}
        void run() override { restore (processor, block); }
        VeskarAudioProcessor& processor;
        // Held by reference: the thread is joined before `block` goes out of scope.
        const juce::MemoryBlock& block;
    } restorer (processor, block);
    ASSERT_TRUE (restorer.startThread());
    // The 20-second limit turns a hang into a failed assertion instead of a stuck test run.
    ASSERT_TRUE (restorer.waitForThreadToExit (20000));
    EXPECT_EQ (parameterValues (processor), movedValues);
}

TEST (SavedState, onlyWellFormedUtf8Restores)
{
    struct Case { const char* what; std::string bytes; bool wellFormed; };
    // Only the note attribute's bytes vary. Any malformed sequence must refuse the whole block,
    // leaving delayOffsetMs at its moved -4.5.
    const Case cases[] = {
        { "ASCII", "abc", true },
        { "two, three and four byte forms", "\xc3\xb1 \xe2\x82\xac \xf0\x9f\x8e\xa4", true },
        { "highest code point", "\xf4\x8f\xbf\xbf", true },
        { "a lead byte at the end", "abc\xc3", false },
        { "a lead byte that claims five continuation bytes", "\xfc\x80\x80\x80\x80\x80", false },
        { "a stray continuation byte", "a\x80", false },
        { "an overlong two byte form", "P\xc1\xad" "AM", false },
        { "an overlong three byte form", "\xe0\x80\xaf", false },
        { "a surrogate", "\xed\xa0\x80", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "a continuation byte missing in the middle", "\xe2\x82(", false },
    };
    for (const auto& c : cases)
    {
        VeskarAudioProcessor processor;
        moveEveryParameter (processor);
        restore (processor, StateContainer::aroundBytes ("<VeskarState note=\"" + c.bytes + "\"><PARAM id=\"delayOffsetMs\" value=\"7\"/></VeskarState>"));
        EXPECT_EQ (processor.parameters.getRawParameterValue ("delayOffsetMs")->load(), c.wellFormed ? 7.0f : -4.5f) << c.what;
    }

    VeskarAudioProcessor processor;
    // The 0xff comes after the zero byte that ends the text, so it is never checked and the block
    // restores.
    restore (processor, StateContainer::aroundBytes ("<VeskarState><PARAM id=\"delayOffsetMs\" value=\"7\"/></VeskarState>" + std::string ("\0\xff", 2)));
    EXPECT_EQ (processor.parameters.getRawParameterValue ("delayOffsetMs")->load(), 7.0f) << "text after a zero byte is not read";
}

TEST (SavedState, markupOtherThanElementsAndAttributesIsPassedOver)
{
    VeskarAudioProcessor processor;
    // The XML declaration, comments, processing instructions, text and CDATA are all skipped. The
    // PARAMs inside the CDATA and the comment do not apply, while the PARAM that holds the CDATA
    // still gives 7.
    restore (processor, containerFor ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <!-- saved --><VeskarState>text"
                                      "<?x y?> more<PARAM id=\"delayOffsetMs\" value=\"7\"><![CDATA[<PARAM id=\"phaseAmount\" value=\"5\"/>]]></PARAM>"
                                      "<!-- <PARAM id=\"polarityMode\" value=\"1\"/> --></VeskarState>"));
    EXPECT_EQ (parameterValues (processor), (Values { 0.0f, 0.0f, 7.0f, 0.0f, 100.0f }));
}

namespace
{
/** Random text drawn from every character the framework escapes when it writes XML, and from
    every length of UTF-8 form. (The framework also writes control characters other than tab and
    line ends, U+FFFE and U+FFFF, as character references that XML forbids and the reader
    refuses; no state it reads can hold one.) */
juce::String randomText (juce::Random& random)
{
    // Mixes the characters the framework escapes with 2-byte (0xe9, 0xf1), 3-byte (0x20ac, 0x4e2d,
    // 0xfffd) and 4-byte (0x1f3a4, 0x10ffff) UTF-8 forms.
    static const juce::juce_wchar characters[] = { '&', '<', '>', '"', '\'', '\t', '\n', '\r', ' ', 'a', 'Z', '0', '.', ';', '#',
                                                   0xe9, 0xf1, 0x20ac, 0x4e2d, 0xfffd, 0x1f3a4, 0x10ffff };
    juce::String text;
    // `nextInt (12)` gives lengths 0 to 11, so the empty string is among the values.
    for (int length = random.nextInt (12); length > 0; --length)
        text += juce::String::charToString (characters[random.nextInt (static_cast<int> (std::size (characters)))]);
    return text;
}

/** A state tree as a restored block may hold it: root properties of every kind the tree writes
    (text, numbers, binary data), and a "PARAM" child for every parameter at a random value. The
    names are ASCII (the framework's reader refuses the other names it writes) and none starts
    with "base64:" (the tree would read it back as binary data). */
juce::ValueTree randomStateTree (juce::Random& random, VeskarAudioProcessor& processor)
{
    static const char* const names[] = { "interfaceLanguage", "take", "note-1", "a.b_c", "_x", "X:y" };
    // Uses the processor's own state type as the root tag, so the processor recognises the
    // restored block as its state.
    juce::ValueTree tree (processor.parameters.state.getType());
    for (int count = random.nextInt (5); count > 0; --count)
    {
        const juce::Identifier name (juce::String::fromUTF8 (names[random.nextInt (static_cast<int> (std::size (names)))]));
        switch (random.nextInt (4))
        {
            case 0:  tree.setProperty (name, randomText (random), nullptr); break;
            // `nextInt (20) - 10` spans -10..9, so magnitudes range from about 1e-11 up to 5e8, of
            // either sign.
            case 1:  tree.setProperty (name, (random.nextDouble() - 0.5) * std::pow (10.0, random.nextInt (20) - 10), nullptr); break;
            case 2:  tree.setProperty (name, random.nextInt(), nullptr); break;
            default:
            {
                // The size ranges from 0 to 8 bytes, so empty binary data is tried as well.
                juce::MemoryBlock data (static_cast<size_t> (random.nextInt (9)));
                random.fillBitsRandomly (data.getData(), data.getSize());
                tree.setProperty (name, data, nullptr);
                break;
            }
        }
    }
    for (const auto* id : ParameterIds::all)
    {
        const auto& range = processor.parameters.getParameter (id)->getNormalisableRange();
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", juce::String (id), nullptr);
        // Each value is drawn within that parameter's own range, so a restore can accept every
        // child.
        child.setProperty ("value", range.convertFrom0to1 (random.nextFloat()), nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

void expectBothReadersAgree (const juce::MemoryBlock& block, const char* what)
{
    // Both readers must accept the block and give equivalent XML; the message at 490 prints the
    // text without its 8-byte header and its closing zero.
    const auto ours = SavedState::readXml (block.getData(), static_cast<int> (block.getSize()));
    const auto theirs = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (theirs, nullptr) << what << ": " << juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);
    ASSERT_NE (ours, nullptr) << what << ": " << theirs->toString();
    EXPECT_TRUE (ours->isEquivalentTo (theirs.get(), false)) << what << ":\n" << ours->toString() << "\nagainst\n" << theirs->toString();

    // Compared as the XML each tree writes: the framework compares two empty binary values with
    // memcmp on null pointers.
    const auto restored = SavedState::readState (block.getData(), static_cast<int> (block.getSize()), "VeskarState");
    // `readState` must accept the block for the "VeskarState" type and give the tree that the
    // framework builds from its own XML.
    ASSERT_TRUE (restored.isValid()) << what << ": " << theirs->toString();
    EXPECT_TRUE (restored.createXml()->isEquivalentTo (juce::ValueTree::fromXml (*theirs).createXml().get(), false))
        << what << ": " << theirs->toString();
}
} // namespace

TEST (SavedState, everyBlockTheFrameworkWritesReadsAsTheFrameworksOwnReaderReadsIt)
{
    // The fixed seed of 19 makes all 100 rounds the same on every run.
    juce::Random random (19);
    for (int round = 0; round < 100; ++round)
    {
        VeskarAudioProcessor restored;
        const auto tree = randomStateTree (random, restored);
        juce::MemoryBlock written;
        // Written with the framework's `copyXmlToBinary`, so the container comes from the
        // framework rather than from our own writer.
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), written);
        expectBothReadersAgree (written, "a tree's block");
        restore (restored, written);

        // What the processor then saves, with its parameters moved, restores to the same values
        // and from there saves back byte for byte.
        for (const auto* id : ParameterIds::all)
            restored.parameters.getParameter (id)->setValueNotifyingHost (random.nextFloat());
        // Saved after the parameters are set to random normalised values, so this block holds
        // different values from the tree that was restored.
        const auto block = saved (restored);
        expectBothReadersAgree (block, "the processor's block");
        VeskarAudioProcessor reloaded;
        restore (reloaded, block);
        // A second instance must restore exactly the values the first one held.
        EXPECT_EQ (parameterValues (reloaded), parameterValues (restored));
        EXPECT_EQ (StateRoundTrip::faultIn (block.getData(), block.getSize()), "");
    }
}

TEST (SavedState, numbersAreWrittenAsTheFrameworkWritesThemInTheClassicLocale)
{
    // Every value the parameters can hold, and numbers at the edges of the framework's forms.
    std::vector<double> numbers { 0.0, -0.0, 1.0e-5, 1.00000001e-5, 5.0e-5, 9.5367431640625e-7, 0.1, 0.30000000000000004,
                                  2.0000000000000004, 9.999999999999998, 999999.9999999999, 1.0e6, -123456789.0,
                                  1.0e300, -1.0e-300, 4.9e-324 };
    VeskarAudioProcessor processor;
    for (const auto* id : ParameterIds::all)
    {
        const auto& range = processor.parameters.getParameter (id)->getNormalisableRange();
        // 20001 evenly spaced points across each parameter's range, from 0/20000 to 20000/20000 in
        // normalised form.
        for (int step = 0; step <= 20000; ++step)
            numbers.push_back (range.convertFrom0to1 (static_cast<float> (step) / 20000.0f));
    }

    for (const auto number : numbers)
        ASSERT_EQ (SavedState::numberText (number), juce::var (number).toString()) << ::testing::PrintToString (number);
}
