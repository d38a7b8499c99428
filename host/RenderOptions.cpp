/*
 * Turns the command-line words into RenderOptions, throwing RenderError with the usage exit code
 * and a pointer to --help at the first problem. Each option other than --help and --json consumes
 * the next word as its value. Numbers go through TypedNumber::strict and a range check, choices
 * through a fixed name table, and paths are resolved against the working directory at parse time.
 * After the loop come the checks for required options and the rules that tie options together.
 */
#include "RenderOptions.h"

#include "RenderError.h"
#include "TypedNumber.h"

#include <cmath>
#include <tuple>
#include <utility>

namespace
{

[[noreturn]] void usageError (const juce::String& message)
{
    throw RenderError (ExitCode::usage, (message + " (see --help)").toStdString());
}

juce::String numberText (double value)
{
    // Whole values print without a decimal part, so the limits read as 20 and -20; other values
    // use juce::String's own formatting of a double.
    return value == std::floor (value) ? juce::String (static_cast<juce::int64> (value)) : juce::String (value);
}

double parseNumber (const juce::String& option, const juce::String& text, double minimum, double maximum)
{
    // Only TypedNumber::strict decides what counts as a number. Text it rejects and numbers
    // outside the limits both end as usage errors, and both limits are inclusive: --trim 20
    // passes, 20.5 fails.
    const auto number = TypedNumber::strict (text.toStdString());
    if (! number)
        usageError (option + " needs a number, not '" + text + "'");
    const double value = *number;
    if (value < minimum || value > maximum)
        usageError (option + " must lie between " + numberText (minimum) + " and " + numberText (maximum)
                    + ", not " + text);
    return value;
}

template <typename Choice>
Choice parseChoice (const juce::String& option, const juce::String& text,
                    std::initializer_list<std::pair<const char*, Choice>> choices)
{
    juce::StringArray names;
    for (const auto& [name, choice] : choices)
    {
        // Matching is exact and case-sensitive, so "Music" is refused for --mode. The names are
        // collected as the search goes and are printed only when nothing matched, which is when
        // the list is complete.
        if (text == name)
            return choice;
        names.add (name);
    }
    usageError (option + " takes " + names.joinIntoString ("|") + ", not '" + text + "'");
}

/** "WxH" within the window's limits, 560 to 1100 wide and 680 to 1100 high. */
std::pair<int, int> parseWindowSize (const juce::String& option, const juce::String& text)
{
    const auto width = text.upToFirstOccurrenceOf ("x", false, false);
    const auto height = text.fromFirstOccurrenceOf ("x", false, false);
    // The split is at the first x: "660x760" passes, "660x760x1" leaves "760x1" as the height and
    // fails the digit test, and "x760" fails the empty test. The five-digit cap keeps getIntValue
    // from reading a number too large for int before the range check.
    if (! text.contains ("x") || ! width.containsOnly ("0123456789") || ! height.containsOnly ("0123456789")
        || width.isEmpty() || height.isEmpty() || width.length() > 5 || height.length() > 5)
        usageError (option + " takes WIDTHxHEIGHT in pixels, not '" + text + "'");

    const int w = width.getIntValue(), h = height.getIntValue();
    // Inclusive bounds: 560x680 and 1100x1100 pass, 559x680 fails.
    if (w < 560 || w > 1100 || h < 680 || h > 1100)
        usageError (option + " must lie between 560x680 and 1100x1100, not " + text);
    return { w, h };
}

juce::File resolvePath (const juce::String& path)
{
    // getChildFile keeps an absolute path as it is and joins a relative one to the working
    // directory of the moment the options are parsed.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

} // namespace

RenderOptions parseRenderOptions (const std::vector<juce::String>& arguments)
{
    RenderOptions options;
    bool haveTarget = false, haveReference = false, haveOutput = false, haveSize = false;

    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& option = arguments[i];

        // Arguments before --help are still parsed, so an earlier error ends the program first;
        // anything after it is ignored, and the checks for required options are skipped.
        if (option == "--help" || option == "-h")
        {
            options.help = true;
            return options;
        }
        if (option == "--json")
        {
            options.json = true;
            continue;
        }

        if (! option.startsWith ("--"))
            usageError ("unexpected argument '" + option + "'");
        // Every remaining option takes a value, so an option at the very end is refused here
        // instead of reading past the last argument.
        if (i + 1 >= arguments.size())
            usageError (option + " needs a value");
        // The value is taken even when it starts with --, so "--output --json" names a file called
        // --json.
        const auto& value = arguments[++i];

        if (option == "--target")              { options.target = resolvePath (value); haveTarget = true; }
        else if (option == "--reference")      { options.reference = resolvePath (value); haveReference = true; }
        else if (option == "--output")         { options.output = resolvePath (value); haveOutput = true; }
        else if (option == "--mode")
            options.mode = parseChoice<AlignmentMode> (option, value, { { "dialogue", AlignmentMode::dialogue },
                                                                        { "music", AlignmentMode::music } });
        else if (option == "--trim")           options.trimMs = parseNumber (option, value, -20.0, 20.0);
        else if (option == "--polarity")
            options.polarity = parseChoice<PolarityMode> (option, value, { { "auto", PolarityMode::automatic },
                                                                           { "normal", PolarityMode::normal },
                                                                           { "inverted", PolarityMode::inverted } });
        else if (option == "--phase")          options.phasePercent = parseNumber (option, value, 0.0, 100.0);
        else if (option == "--language")
            options.language = parseChoice<InterfaceLanguage> (option, value, { { "es", InterfaceLanguage::spanish },
                                                                                 { "en", InterfaceLanguage::english } });
        else if (option == "--block-size")
        {
            const auto size = parseNumber (option, value, 1.0, 65536.0);
            // parseNumber accepts 512.5 inside the range; this second test keeps the block size
            // whole before the cast.
            if (size != std::floor (size))
                usageError (option + " needs a whole number of samples, not " + value);
            options.blockSize = static_cast<int> (size);
        }
        else if (option == "--build")
            options.build = parseChoice<PluginBuild> (option, value, { { "vst3", PluginBuild::vst3 },
                                                                       { "lv2", PluginBuild::lv2 },
                                                                       { "direct", PluginBuild::direct } });
        else if (option == "--plugin")         options.pluginPath = resolvePath (value);
        else if (option == "--state-in")       options.stateIn = resolvePath (value);
        else if (option == "--state-out")      options.stateOut = resolvePath (value);
        else if (option == "--snapshot")
        {
            options.snapshot = resolvePath (value);
            // Only the name's extension is checked here; whether the folder can be written shows
            // only when the picture is written after the render.
            if (! options.snapshot.hasFileExtension ("png"))
                usageError (option + " writes a PNG picture: name a .png file, not '" + value + "'");
        }
        else if (option == "--size")
        {
            // A repeated option overwrites the earlier value, as every option here does; haveSize
            // records that a size was given so that it can be checked against --snapshot once all
            // options are read.
            std::tie (options.windowWidth, options.windowHeight) = parseWindowSize (option, value);
            haveSize = true;
        }
        else
            usageError ("unknown option '" + option + "'");
    }

    if (! haveTarget || ! haveReference || ! haveOutput)
        usageError ("--target, --reference and --output are all required");
    // These checks run after the loop because options may come in any order, so --plugin given
    // before --build direct is still caught.
    if (options.pluginPath != juce::File() && options.build == PluginBuild::direct)
        usageError ("--plugin names a binary, which --build direct does not load");
    if (haveSize && options.snapshot == juce::File())
        usageError ("--size sizes the picture that --snapshot writes, and there is no --snapshot");

    return options;
}

juce::String buildName (PluginBuild build)
{
    switch (build)
    {
        case PluginBuild::vst3:   return "VST3";
        case PluginBuild::lv2:    return "LV2";
        case PluginBuild::direct: return "direct";
    }
    // Reached only when build holds a value outside the enumerators; the name is then empty.
    return {};
}

juce::String renderUsage()
{
    return "Usage: quorlin-render --target LAV --reference BOOM --output OUT [options]\n"
           "\n"
           "Aligns the target (lav) file to the reference (boom) file as an offline host renders\n"
           "the Quorlin Tessary plug-in on a selection, and writes the aligned target to OUT.\n"
           "Inputs: mono WAV, AIFF, FLAC or Ogg files at one sample rate; a file with more than one\n"
           "channel is refused (split it first). The output takes the target's length, sample rate\n"
           "and bit depth, in the format of its extension.\n"
           "\n"
           "Settings (unset ones keep the plug-in's default or what --state-in restored):\n"
           "  --mode dialogue|music          alignment mode\n"
           "  --trim MS                      manual trim, -20 to 20 ms\n"
           "  --polarity auto|normal|inverted\n"
           "  --phase PERCENT                spectral phase amount, 0 to 100\n"
           "  --language es|en               language of the status line\n"
           "\n"
           "Rendering:\n"
           "  --block-size N                 samples per block (default 512)\n"
           "  --build vst3|lv2|direct        the plug-in binary to load, or the processor linked\n"
           "                                 into this program (default vst3)\n"
           "  --plugin PATH                  the .vst3 or .lv2 bundle (default: the one built\n"
           "                                 beside this program)\n"
           "  --state-in FILE                restore the plug-in state saved by an earlier render\n"
           "  --state-out FILE               save the plug-in state, as a host project does\n"
           "  --json                         print the result as one JSON object\n"
           "\n"
           "Window picture:\n"
           "  --snapshot FILE.png            after the render, draw the plug-in window as it\n"
           "                                 shows the result (in the chosen language)\n"
           "  --size WxH                     its size, 560x680 to 1100x1100 (default 660x760)\n"
           "\n"
           "Workflow: 1) render once and read the measurement, 2) choose a trim, 3) render again\n"
           "with --state-in and --trim.\n"
           "\n"
           "Exit codes: 0 done, 64 bad command line, 65 unusable input, 66 missing input,\n"
           "69 plug-in not loadable, 70 render fault, 73 output not writable.\n";
}
