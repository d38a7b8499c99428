// Corrects the description that JUCE 7.0.5 writes into the LV2 bundle, in place, after every
// build of the bundle:
// - dsp.ttl: a choice parameter's scale points carry the value that selects each choice (JUCE
//   writes the normalised values 0, 0.5, 1 for a parameter whose range is 0..2); the ports of
//   the side-chain group are marked as side-chain ports, so that hosts route a side-chain to
//   them (not lv2:connectionOptional as well: JUCE 7.0.5's LV2 client reads every input port
//   without checking it is connected, so a host that left the key unconnected would crash it); the plug-in is typed as the doap:Project its doap:maintainer and doap:release need;
// - ui.ttl: ui:noUserResize (a feature) is no longer listed as extension data, nor
//   opts:interface (extension data, listed there too) as an optional feature;
// - manifest.ttl: the property that holds a preset's program number is defined.
//
// Usage: correct_lv2_description <bundle folder> <side-chain group symbol> <plug-in URI>
//
// It reads the layout JUCE 7.0.5 writes (one statement per line) and fails when that layout is
// not there, so that a framework writing something else breaks the build instead of shipping an
// uncorrected bundle. Running it twice changes nothing.

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

constexpr std::string_view sideChainProperty = "\t\tlv2:portProperty lv2:isSideChain ;";

struct Failure
{
    std::string message;
};

bool startsWith (std::string_view text, std::string_view prefix)
{
    return text.substr (0, prefix.size()) == prefix;
}

std::string_view trimmed (std::string_view text)
{
    const auto first = text.find_first_not_of (" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of (" \t");
    return text.substr (first, last - first + 1);
}

Lines readLines (const std::string& path)
{
    std::ifstream in (path);
    if (! in)
        throw Failure { "cannot read " + path };
    Lines lines;
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}

void writeLines (const std::string& path, const Lines& lines)
{
    std::ostringstream text;
    for (const auto& line : lines)
        text << line << '\n';
    std::ofstream out (path, std::ios::trunc);
    out << text.str();
    if (! out)
        throw Failure { "cannot write " + path };
}

/** The number after `key` on a line such as "\tlv2:minimum -20 ;", read independently of the
    process locale. */
std::optional<double> numberAfter (std::string_view line, std::string_view key)
{
    const auto text = trimmed (line);
    if (! startsWith (text, key))
        return std::nullopt;
    auto rest = trimmed (text.substr (key.size()));
    rest = rest.substr (0, rest.find_first_of (" \t;"));
    double value = 0.0;
    const auto [stop, error] = std::from_chars (rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || stop != rest.data() + rest.size())
        return std::nullopt;
    return value;
}

std::string formatted (double value)
{
    char text[32];
    const auto [end, error] = std::to_chars (std::begin (text), std::end (text), value);
    if (error != std::errc())
        throw Failure { "cannot write a number" };
    return std::string (text, end);
}

/** Rewrites the scale points of the parameter statement in lines [first, last] as the
    denormalised values of its choices: JUCE writes point i of n as i / (n - 1), and its choice,
    integer and boolean parameters map that linearly onto [minimum, maximum]. */
void correctScalePoints (Lines& lines, std::size_t first, std::size_t last)
{
    std::optional<double> minimum, maximum;
    std::vector<std::size_t> valueLines;
    for (auto i = first; i <= last; ++i)
    {
        if (auto value = numberAfter (lines[i], "lv2:minimum"))
            minimum = value;
        else if (auto value = numberAfter (lines[i], "lv2:maximum"))
            maximum = value;
        else if (startsWith (trimmed (lines[i]), "rdf:value"))
            valueLines.push_back (i);
    }
    if (valueLines.empty())
        return;
    if (! minimum || ! maximum || valueLines.size() < 2)
        throw Failure { lines[first] + " has scale points but no range" };

    const auto steps = static_cast<double> (valueLines.size() - 1);
    for (std::size_t point = 0; point < valueLines.size(); ++point)
    {
        const auto value = *minimum + (*maximum - *minimum) * static_cast<double> (point) / steps;
        lines[valueLines[point]] = "\t\trdf:value " + formatted (value) + " ;";
    }
}

/** Every parameter is a statement from "plug:<id>" at the start of a line, followed by
    "\ta lv2:Parameter ;", to the line that ends with " .". Returns how many there are. */
int correctParameters (Lines& lines)
{
    int parameters = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    {
        if (! startsWith (lines[i], "plug:") || lines[i + 1] != "\ta lv2:Parameter ;")
            continue;
        auto last = i;
        while (last < lines.size() && ! lines[last].ends_with (" ."))
            ++last;
        if (last == lines.size())
            throw Failure { lines[i] + " does not end" };
        correctScalePoints (lines, i, last);
        ++parameters;
        i = last;
    }
    return parameters;
}

/** Adds the side-chain mark to every audio port of the group, once. Returns the ports marked. */
int markSideChainPorts (Lines& lines, const std::string& groupSymbol)
{
    const auto groupLine = "\t\tpg:group plug:" + groupSymbol + " ;";
    int marked = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i] != groupLine)
            continue;
        ++marked;
        if (i + 1 < lines.size() && lines[i + 1] == sideChainProperty)
            continue;
        lines.insert (lines.begin() + static_cast<std::ptrdiff_t> (i) + 1, std::string (sideChainProperty));
    }
    return marked;
}

/** The plug-in's statement types it "\ta lv2:Plugin ;": it becomes a doap:Project as well. */
void typePluginAsProject (Lines& lines)
{
    const std::string plugin = "\ta lv2:Plugin ;", project = "\ta lv2:Plugin , doap:Project ;";
    if (std::count (lines.begin(), lines.end(), project) == 1)
        return;
    const auto found = std::find (lines.begin(), lines.end(), plugin);
    if (found == lines.end() || std::count (lines.begin(), lines.end(), plugin) != 1)
        throw Failure { "dsp.ttl does not type the plug-in once" };
    *found = project;
}

/** Removes `item` from the list that follows the line `predicate` (items one per line, each
    ending with " ," but the last, which ends with " ;"), if it is there. */
void removeListItem (Lines& lines, const std::string& predicate, const std::string& item)
{
    const auto header = std::find (lines.begin(), lines.end(), predicate);
    if (header == lines.end())
        throw Failure { "ui.ttl has no " + predicate };
    for (auto line = header + 1; line != lines.end() && startsWith (*line, "\t\t"); ++line)
    {
        const auto entry = trimmed (*line);
        if (entry.substr (0, entry.size() - 1) != item + " ")
        {
            if (entry.ends_with (" ;"))
                return;
            continue;
        }
        if (entry.ends_with (" ;"))
        {
            if (line == header + 1)
                throw Failure { predicate + " would be left empty" };
            auto& previous = *(line - 1);
            previous.back() = ';';
        }
        lines.erase (line);
        return;
    }
}

void correctDsp (const std::string& path, const std::string& sideChainGroup)
{
    auto lines = readLines (path);
    const auto parameters = correctParameters (lines);
    const auto marked = markSideChainPorts (lines, sideChainGroup);
    if (parameters == 0 || marked == 0)
        throw Failure { "found " + std::to_string (parameters) + " parameters and " + std::to_string (marked)
                        + " ports of group " + sideChainGroup + " in " + path };
    typePluginAsProject (lines);
    writeLines (path, lines);
}

void correctUi (const std::string& path)
{
    auto lines = readLines (path);
    removeListItem (lines, "\tlv2:extensionData", "ui:noUserResize");
    removeListItem (lines, "\tlv2:optionalFeature", "opts:interface");
    writeLines (path, lines);
}

/** JUCE's presets hold their program number under <URI:Program>, which nothing defines. */
void correctManifest (const std::string& path, const std::string& pluginUri)
{
    auto lines = readLines (path);
    const auto subject = "<" + pluginUri + ":Program>";
    if (std::find (lines.begin(), lines.end(), subject) == lines.end())
    {
        lines.insert (lines.end(), { subject,
                                     "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;",
                                     "\trdfs:label \"program\" ;",
                                     "\trdfs:comment \"The number of the program a preset selects.\" .",
                                     "" });
    }
    writeLines (path, lines);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: correct_lv2_description <bundle folder> <side-chain group symbol> <plug-in URI>\n";
        return EXIT_FAILURE;
    }
    const std::string bundle = argv[1];
    try
    {
        correctDsp (bundle + "/dsp.ttl", argv[2]);
        correctUi (bundle + "/ui.ttl");
        correctManifest (bundle + "/manifest.ttl", argv[3]);
    }
    catch (const Failure& failure)
    {
        std::cerr << "correct_lv2_description: " << failure.message << "\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
