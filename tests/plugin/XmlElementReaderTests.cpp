/*
 * Tests XmlElementReader::parse, which turns a byte range into a juce::XmlElement tree or returns
 * null. It keeps elements and attributes in document order and drops text, comments, CDATA and
 * processing instructions. It must refuse malformed input, document types, bad UTF-8 and nesting
 * past a limit. The last test checks that no tag or attribute name it returns is one
 * juce::XmlElement::isValidXmlName rejects.
 */
#include "XmlElementReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The default limit of 64 matches the depth the limit test accepts.
std::unique_ptr<juce::XmlElement> parse (const std::string& text, int nestingLimit = 64)
{
    return XmlElementReader::parse (text.data(), text.size(), nestingLimit);
}

// Example: nested (2) gives "<a><a></a></a>", two elements deep.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}
} // namespace

TEST (XmlElementReader, keepsElementsAndAttributesInDocumentOrderAndPassesOverTheRest)
{
    // The numeric references &#13;&#10;&#9; must come back as carriage return, line feed and tab,
    // and the named entities as their characters. The text, the processing instruction, the CDATA
    // and the commented-out element must leave no trace.
    const auto xml = parse ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- before -->\n"
                            "<root z=\"1\" a=\"&lt;&amp;&gt;&quot;&apos;&#233;&#x1F3A4;&#13;&#10;&#9;\" base64:b=\"3.AbCd\">"
                            "text<?pi data?><first/><![CDATA[<cdata/>]]><second x=''><inner y=\"2\"/></second>"
                            "<!-- <third/> --><last/></root><!-- after -->");
    ASSERT_NE (xml, nullptr);

    juce::XmlElement expected ("root");
    expected.setAttribute ("z", "1");
    expected.setAttribute ("a", juce::String::fromUTF8 ("<&>\"'\xc3\xa9\xf0\x9f\x8e\xa4\r\n\t"));
    expected.setAttribute ("base64:b", "3.AbCd");
    expected.createNewChildElement ("first");
    auto* second = expected.createNewChildElement ("second");
    second->setAttribute ("x", "");
    second->createNewChildElement ("inner")->setAttribute ("y", "2");
    expected.createNewChildElement ("last");
    // Passing false makes attribute order count, so the z, a, base64:b order of the source is
    // checked too.
    EXPECT_TRUE (xml->isEquivalentTo (&expected, false)) << xml->toString();
}

TEST (XmlElementReader, keepsTheOrderOfManySiblings)
{
    std::string text = "<root>";
    // With 20000 siblings, any reversal or loss of order shows up in the running index check
    // below.
    for (int i = 0; i < 20000; ++i)
        text += "<c i=\"" + std::to_string (i) + "\"/>";
    const auto xml = parse (text + "</root>");
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 20000);
    int expected = 0;
    for (const auto* child : xml->getChildIterator())
        ASSERT_EQ (child->getIntAttribute ("i", -1), expected++);
}

TEST (XmlElementReader, readsUtf8WhateverEncodingTheDocumentDeclares)
{
    // The declared encoding is ignored: the two bytes in b come back as the single character they
    // form in UTF-8, not as two Latin-1 characters.
    const auto xml = parse ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xc3\xb1\"/>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("b"), juce::String::fromUTF8 ("\xc3\xb1"));
}

TEST (XmlElementReader, refusesWhatIsNotAWellFormedDocumentOrDeclaresADocumentType)
{
    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        { "nothing", "" },
        { "text only", "abc" },
        { "an unclosed element", "<a><b/>" },
        { "a closing tag that does not match", "<a><b></a></b>" },
        { "a '<' inside an attribute value", "<a b=\"<\"/>" },
        { "an unquoted attribute value", "<a b=1/>" },
        { "a repeated attribute", "<a b=\"1\" b=\"2\"/>" },
        { "an unfinished character reference", "<a>&#</a>" },
        { "an undefined entity", "<a>&e;</a>" },
        { "a reference to a character XML forbids", "<a b=\"&#1;\"/>" },
        { "a control character", "<a>\x0f</a>" },
        { "a zero byte", std::string ("<a>\0</a>", 8) },
        { "an invalid UTF-8 byte", "<a b=\"\xff\"/>" },
        { "an overlong UTF-8 form", "<a b=\"\xc1\xad\"/>" },
        { "a UTF-8 surrogate", "<a b=\"\xed\xa0\x80\"/>" },
        { "a second root element", "<a/><b/>" },
        { "a document type", "<!DOCTYPE a><a/>" },
        { "a document type with entities", "<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>" },
        { "a processing instruction inside a closing tag", "<e>&#30\"/></Veskrt<?" "?>t" },
    };
    // Every case must give null rather than a partial tree.
    for (const auto& c : cases)
        EXPECT_EQ (parse (c.text), nullptr) << c.what;
}

TEST (XmlElementReader, refusesElementsNestedDeeperThanTheLimit)
{
    EXPECT_NE (parse (nested (64), 64), nullptr);
    EXPECT_EQ (parse (nested (65), 64), nullptr);
    // With a limit of 1, the empty child b already sits at depth 2 and is refused even though it
    // closes at once.
    EXPECT_EQ (parse ("<a><b/></a>", 1), nullptr) << "an empty element, whose end comes with its start";
    // A document far past the limit must still come back as null.
    EXPECT_EQ (parse (nested (200000), 64), nullptr);
}

TEST (XmlElementReader, takesNoNameTheFrameworkRefuses)
{
    // The framework asserts on a tag or attribute name it does not take: try every character of
    // the basic plane, and characters across the others, at the start of a name and inside one.
    std::vector<juce::juce_wchar> characters;
    // Surrogates, 0xD800 to 0xDFFF, are skipped because they cannot stand alone as characters.
    for (juce::juce_wchar c = 1; c <= 0xffff; ++c)
        if (c < 0xd800 || c > 0xdfff)
            characters.push_back (c);
    // A step of 0x3ff from 0x10000 lands exactly on 0x10ffff after 1025 steps, so 1026 characters
    // cover the supplementary planes from end to end.
    for (juce::juce_wchar c = 0x10000; c <= 0x10ffff; c += 0x3ff)
        characters.push_back (c);

    for (const auto c : characters)
    {
        const auto character = juce::String::charToString (c);
        // The bare character tests the rule for the start of a name; after "a" it tests the rule
        // for the rest of a name.
        for (const auto& name : { character, "a" + character })
        {
            // Only a name the framework refuses can go wrong; the parse may still succeed where
            // the character is markup, with other names.
            if (juce::XmlElement::isValidXmlName (name))
                continue;
            // A successful parse may read the character as markup and produce another name, so
            // only the name actually returned is checked.
            if (const auto xml = parse ("<" + name.toStdString() + "/>"))
                ASSERT_TRUE (juce::XmlElement::isValidXmlName (xml->getTagName())) << std::hex << static_cast<int> (c);
            if (const auto xml = parse ("<b " + name.toStdString() + "=\"\"/>"))
                for (int i = 0; i < xml->getNumAttributes(); ++i)
                    ASSERT_TRUE (juce::XmlElement::isValidXmlName (xml->getAttributeName (i))) << std::hex << static_cast<int> (c);
        }
    }
}
