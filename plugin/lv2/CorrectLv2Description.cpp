// Corrects the description (dsp.ttl) that JUCE 7.0.5 writes into the LV2 bundle, in place,
// after every build of the bundle:
// - a choice parameter's scale points carry the value that selects each choice (JUCE writes the
//   normalised values 0, 0.5, 1 for a parameter whose range is 0..2);
// - the ports of the side-chain group are marked as side-chain ports, so that hosts route a
//   side-chain to them.
//
// Usage: correct_lv2_description <dsp.ttl> <side-chain group symbol>
//
// It reads the layout JUCE 7.0.5 writes (one statement per line) and fails when that layout is
// not there, so that a framework writing something else breaks the build instead of shipping an
// uncorrected bundle. Running it twice changes nothing.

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
constexpr std::string_view sideChainProperty = "\t\tlv2:portProperty lv2:isSideChain ;";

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

/** The number after `key` on a line such as "\tlv2:minimum -20 ;", read independently of the
    process locale. */
std::optional<double> numberAfter (std::string_view line, std::string_view key)
{
    const auto text = trimmed (line);
    if (! startsWith (text, key))
        return std::nullopt;
    auto rest = trimmed (text.substr (key.size()));
    const auto end = rest.find_first_of (" \t;");
    rest = rest.substr (0, end);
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
    return error == std::errc() ? std::string (text, end) : std::string();
}

struct Statement
{
    std::size_t first = 0;  // line indices
    std::size_t last = 0;
};

/** Rewrites the scale points of one parameter statement as the denormalised values of its
    choices: JUCE writes point i of n as i / (n - 1), and its choice, integer and boolean
    parameters map that linearly onto [minimum, maximum]. */
bool correctScalePoints (std::vector<std::string>& lines, Statement statement, const std::string& name)
{
    std::optional<double> minimum, maximum;
    std::vector<std::size_t> valueLines;
    for (auto i = statement.first; i <= statement.last; ++i)
    {
        if (auto value = numberAfter (lines[i], "lv2:minimum"))
            minimum = value;
        else if (auto value = numberAfter (lines[i], "lv2:maximum"))
            maximum = value;
        else if (startsWith (trimmed (lines[i]), "rdf:value"))
            valueLines.push_back (i);
    }
    if (valueLines.empty())
        return true;
    if (! minimum || ! maximum || valueLines.size() < 2)
    {
        std::cerr << "correct_lv2_description: " << name << " has scale points but no range\n";
        return false;
    }

    const auto steps = static_cast<double> (valueLines.size() - 1);
    for (std::size_t point = 0; point < valueLines.size(); ++point)
    {
        const auto value = *minimum + (*maximum - *minimum) * static_cast<double> (point) / steps;
        lines[valueLines[point]] = "\t\trdf:value " + formatted (value) + " ;";
    }
    return true;
}

/** Adds the side-chain mark to every audio port of the group, once. Returns the ports marked. */
int markSideChainPorts (std::vector<std::string>& lines, const std::string& groupSymbol)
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
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: correct_lv2_description <dsp.ttl> <side-chain group symbol>\n";
        return EXIT_FAILURE;
    }
    const std::string path = argv[1];
    const std::string sideChainGroup = argv[2];

    std::vector<std::string> lines;
    {
        std::ifstream in (path);
        if (! in)
        {
            std::cerr << "correct_lv2_description: cannot read " << path << "\n";
            return EXIT_FAILURE;
        }
        for (std::string line; std::getline (in, line);)
            lines.push_back (line);
    }

    // Each parameter is a statement from "plug:<id>" at the start of a line to the line that
    // ends it with " ."; "\ta lv2:Parameter ;" follows its first line.
    int parameters = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    {
        if (! startsWith (lines[i], "plug:") || lines[i + 1] != "\ta lv2:Parameter ;")
            continue;
        Statement statement { i, i };
        while (statement.last < lines.size() && ! (lines[statement.last].size() >= 2 && lines[statement.last].ends_with (" .")))
            ++statement.last;
        if (statement.last == lines.size() || ! correctScalePoints (lines, statement, lines[i]))
        {
            std::cerr << "correct_lv2_description: unexpected layout of " << lines[i] << " in " << path << "\n";
            return EXIT_FAILURE;
        }
        ++parameters;
        i = statement.last;
    }

    const auto marked = markSideChainPorts (lines, sideChainGroup);
    if (parameters == 0 || marked == 0)
    {
        std::cerr << "correct_lv2_description: found " << parameters << " parameters and " << marked
                  << " ports of group " << sideChainGroup << " in " << path << "\n";
        return EXIT_FAILURE;
    }

    std::ostringstream text;
    for (const auto& line : lines)
        text << line << '\n';
    std::ofstream out (path, std::ios::trunc);
    out << text.str();
    if (! out)
    {
        std::cerr << "correct_lv2_description: cannot write " << path << "\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
