// quorlin-render: the offline render host. Aligns a lav file to a boom file through the plug-in
// as an offline (AudioSuite) host renders a selection, and prints what the window would show.

#include "ProgressBar.h"
#include "RenderCommand.h"
#include "RenderError.h"

#include <cstdio>
#include <iostream>

int main (int argc, char* argv[])
{
    std::vector<juce::String> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back (juce::String::fromUTF8 (argv[i]));

    try
    {
        const auto options = parseRenderOptions (arguments);
        if (options.help)
        {
            std::cout << renderUsage();
            return 0;
        }

        const juce::ScopedJuceInitialiser_GUI framework;
        RenderSummary summary;
        {
            ProgressBar progressBar;
            summary = runRender (options, [&progressBar] (double done) { progressBar.update (done); });
        }
        std::cout << (options.json ? formatReportJson (summary) + "\n" : formatReportText (summary));
        return 0;
    }
    catch (const RenderError& error)
    {
        std::cerr << "quorlin-render: " << error.what() << std::endl;
        return static_cast<int> (error.exitCode());
    }
    catch (const std::exception& error)
    {
        std::cerr << "quorlin-render: " << error.what() << std::endl;
        return static_cast<int> (ExitCode::software);
    }
}
