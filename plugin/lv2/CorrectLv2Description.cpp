// Corrects the description (dsp.ttl) that JUCE 7.0.5 writes into the LV2 bundle, in place,
// after every build of the bundle: the ports of the side-chain group are marked as side-chain
// ports, so that hosts route a side-chain to them.
//
// Usage: correct_lv2_description <dsp.ttl> <side-chain group symbol>
//
// It reads the layout JUCE 7.0.5 writes (one statement per line) and fails when that layout is
// not there, so that a framework writing something else breaks the build instead of shipping an
// uncorrected bundle. Running it twice changes nothing.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr std::string_view sideChainProperty = "\t\tlv2:portProperty lv2:isSideChain ;";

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

    const auto marked = markSideChainPorts (lines, sideChainGroup);
    if (marked == 0)
    {
        std::cerr << "correct_lv2_description: found no port of group " << sideChainGroup << " in " << path << "\n";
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
