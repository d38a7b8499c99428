#include "XmlElementReader.h"

#include <expat.h>

#include <climits>
#include <vector>

namespace XmlElementReader
{
namespace
{
/** Builds the element tree from expat's element events. */
class TreeBuilder
{
public:
    TreeBuilder (XML_Parser parserToStop, int nestingLimitToKeep) : parser (parserToStop), nestingLimit (nestingLimitToKeep) {}

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<TreeBuilder*> (userData)->guarded ([&] (TreeBuilder& builder) { builder.open (name, attributes); });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        static_cast<TreeBuilder*> (userData)->guarded ([] (TreeBuilder& builder) { builder.close(); });
    }

    static void XMLCALL startDocumentType (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (userData)->refuse();
    }

    std::unique_ptr<juce::XmlElement> takeRoot() { return refused ? nullptr : std::move (root); }

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    /** Runs a step unless the document was refused. Expat may still call a handler after being
        stopped, and no exception may cross its C frames: one refuses the document instead. */
    template <typename Step>
    void guarded (Step&& step) noexcept
    {
        if (refused)
            return;
        try
        {
            step (*this);
        }
        catch (...)
        {
            refuse();
        }
    }

    void refuse() noexcept
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    void open (const XML_Char* name, const XML_Char** attributes)
    {
        if (static_cast<int> (openElements.size()) >= nestingLimit)
            return refuse();

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
        for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attribute[0])), juce::String::fromUTF8 (attribute[1]));
        openElements.push_back ({ std::move (element), {} });
    }

    void close()
    {
        auto closed = std::move (openElements.back());
        openElements.pop_back();

        // Prepending from the last child keeps the document's order at a constant cost per child:
        // appending walks the element's whole list of children.
        for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
            closed.element->prependChildElement (child->release());

        if (openElements.empty())
            root = std::move (closed.element);
        else
            openElements.back().children.push_back (std::move (closed.element));
    }

    XML_Parser parser;
    int nestingLimit;
    bool refused = false;
    std::vector<OpenElement> openElements;
    std::unique_ptr<juce::XmlElement> root;
};

struct ParserDeleter
{
    void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
};
} // namespace

std::unique_ptr<juce::XmlElement> parse (const char* text, std::size_t length, int nestingLimit)
{
    if (length > static_cast<std::size_t> (INT_MAX))
        return nullptr;

    // Naming the encoding overrides the document's declaration: the framework reads UTF-8 only.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
    if (parser == nullptr)
        return nullptr;

    TreeBuilder builder (parser.get(), nestingLimit);
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), TreeBuilder::startElement, TreeBuilder::endElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), TreeBuilder::startDocumentType);

    if (XML_Parse (parser.get(), text, static_cast<int> (length), XML_TRUE) != XML_STATUS_OK)
        return nullptr;
    return builder.takeRoot();
}
} // namespace XmlElementReader
