/*
 * Tests parseRenderOptions, which turns the render tool's arguments into RenderOptions. withFiles
 * supplies the three required file arguments and appends extra ones, so each test names only the
 * options it checks. Relative paths resolve against the current working directory and absolute
 * paths stand as given. Optional settings stay unset unless they are named. Every command line
 * that cannot be used throws RenderError with ExitCode::usage and a reason.
 */
#include <RenderError.h>
#include <RenderOptions.h>

#include <gtest/gtest.h>

#include <tuple>

namespace
{

// Target, reference and output come first and the extras after them, so the parser must accept
// options that follow the files.
std::vector<juce::String> withFiles (std::initializer_list<const char*> extra)
{
    std::vector<juce::String> arguments { "--target", "lav.wav", "--reference", "boom.wav", "--output", "out.wav" };
    for (const auto* argument : extra)
        arguments.emplace_back (argument);
    return arguments;
}

} // namespace

TEST (RenderOptions, FilesAloneKeepEverySettingUnsetAndRenderTheVst3WithBlocksOf512)
{
    const auto options = parseRenderOptions (withFiles ({}));
    const auto here = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ (options.target, here.getChildFile ("lav.wav"));
    EXPECT_EQ (options.reference, here.getChildFile ("boom.wav"));
    EXPECT_EQ (options.output, here.getChildFile ("out.wav"));
    // Each of these is checked for being set; none is set when only the files are given.
    EXPECT_FALSE (options.mode || options.trimMs || options.polarity || options.phasePercent || options.language);
    EXPECT_EQ (options.blockSize, 512);
    EXPECT_EQ (options.build, PluginBuild::vst3);
    // An empty File means no plug-in path was given.
    EXPECT_EQ (options.pluginPath, juce::File());
    EXPECT_FALSE (options.json);
}

TEST (RenderOptions, EverySettingIsReadInItsOwnUnits)
{
    // --trim is in milliseconds and may be negative and fractional, and --phase is a percentage.
    // The relative --state-in is resolved against the working directory, while the absolute
    // --state-out is kept as written.
    const auto options = parseRenderOptions (withFiles ({ "--mode", "music", "--trim", "-1.25", "--polarity", "inverted",
                                                          "--phase", "50", "--language", "en", "--block-size", "1000",
                                                          "--build", "lv2", "--plugin", "/opt/x.lv2", "--state-in", "a.state",
                                                          "--state-out", "/tmp/b.state", "--json" }));
    EXPECT_EQ (options.mode, AlignmentMode::music);
    EXPECT_EQ (options.trimMs, -1.25);
    EXPECT_EQ (options.polarity, PolarityMode::inverted);
    EXPECT_EQ (options.phasePercent, 50.0);
    EXPECT_EQ (options.language, InterfaceLanguage::english);
    EXPECT_EQ (options.blockSize, 1000);
    EXPECT_EQ (options.build, PluginBuild::lv2);
    EXPECT_EQ (options.pluginPath, juce::File ("/opt/x.lv2"));
    EXPECT_EQ (options.stateIn, juce::File::getCurrentWorkingDirectory().getChildFile ("a.state"));
    EXPECT_EQ (options.stateOut, juce::File ("/tmp/b.state"));
    EXPECT_TRUE (options.json);
}

TEST (RenderOptions, TheChoiceWordsMapToThePluginsChoices)
{
    EXPECT_EQ (parseRenderOptions (withFiles ({ "--polarity", "auto" })).polarity, PolarityMode::automatic);
    EXPECT_EQ (parseRenderOptions (withFiles ({ "--polarity", "normal" })).polarity, PolarityMode::normal);
    EXPECT_EQ (parseRenderOptions (withFiles ({ "--mode", "dialogue" })).mode, AlignmentMode::dialogue);
    EXPECT_EQ (parseRenderOptions (withFiles ({ "--language", "es" })).language, InterfaceLanguage::spanish);
    EXPECT_EQ (parseRenderOptions (withFiles ({ "--build", "direct" })).build, PluginBuild::direct);
    // Both ends of the trim range, 20 and -20, are accepted; 20.01 is refused further down.
    EXPECT_EQ (parseRenderOptions (withFiles ({ "--trim", "20" })).trimMs, 20.0);
    EXPECT_EQ (parseRenderOptions (withFiles ({ "--trim", "-20" })).trimMs, -20.0);
}

TEST (RenderOptions, TheWindowPictureTakesAPngFileAndASizeWithinTheWindowsLimits)
{
    const auto plain = parseRenderOptions (withFiles ({ "--snapshot", "window.png" }));
    EXPECT_EQ (plain.snapshot, juce::File::getCurrentWorkingDirectory().getChildFile ("window.png"));
    // Without --size the window picture is 660 by 760.
    EXPECT_EQ (plain.windowWidth, 660);
    EXPECT_EQ (plain.windowHeight, 760);

    for (const auto& [size, width, height] : { std::tuple { "560x680", 560, 680 }, std::tuple { "1100x1100", 1100, 1100 },
                                               std::tuple { "700x900", 700, 900 } })
    {
        // The .PNG extension is accepted in upper case. Sizes at the lower limit, at the upper
        // limit and in between are read as given.
        const auto options = parseRenderOptions (withFiles ({ "--snapshot", "/tmp/w.PNG", "--size", size }));
        EXPECT_EQ (options.windowWidth, width) << size;
        EXPECT_EQ (options.windowHeight, height) << size;
    }

    EXPECT_EQ (parseRenderOptions (withFiles ({})).snapshot, juce::File());
}

TEST (RenderOptions, HelpNeedsNoFiles)
{
    // Both forms set help with no files at all, although the files are otherwise required.
    EXPECT_TRUE (parseRenderOptions ({ "--help" }).help);
    EXPECT_TRUE (parseRenderOptions ({ "-h" }).help);
}

TEST (RenderOptions, CommandLinesThatCannotBeUsedAreRefusedWithTheUsageCodeAndAReason)
{
    struct Case
    {
        std::vector<juce::String> arguments;
        const char* reason;
    };
    // Reasons are matched as substrings of the message. nan is refused as not a number, not by the
    // range check. 256.5 is refused as not whole. 559x760 and 660x1101 each break one limit of
    // 560x680 to 1100x1100, while 99999999x760 is refused as not WIDTHxHEIGHT at all.
    const std::vector<Case> cases {
        { {}, "are all required" },
        { { "--target", "lav.wav", "--reference", "boom.wav" }, "are all required" },
        { withFiles ({ "--trim" }), "--trim needs a value" },
        { withFiles ({ "--trim", "abc" }), "--trim needs a number, not 'abc'" },
        { withFiles ({ "--trim", "1.5ms" }), "--trim needs a number" },
        { withFiles ({ "--trim", "20.01" }), "--trim must lie between -20 and 20" },
        { withFiles ({ "--trim", "nan" }), "--trim needs a number" },
        { withFiles ({ "--phase", "-1" }), "--phase must lie between 0 and 100" },
        { withFiles ({ "--block-size", "0" }), "--block-size must lie between 1 and 65536" },
        { withFiles ({ "--block-size", "256.5" }), "whole number" },
        { withFiles ({ "--mode", "speech" }), "--mode takes dialogue|music, not 'speech'" },
        { withFiles ({ "--polarity", "flip" }), "--polarity takes auto|normal|inverted" },
        { withFiles ({ "--language", "fr" }), "--language takes es|en" },
        { withFiles ({ "--build", "aax" }), "--build takes vst3|lv2|direct" },
        { withFiles ({ "--build", "direct", "--plugin", "x.vst3" }), "--build direct does not load" },
        { withFiles ({ "--gain", "3" }), "unknown option '--gain'" },
        { withFiles ({ "extra.wav" }), "unexpected argument 'extra.wav'" },
        { withFiles ({ "--snapshot", "window.jpg" }), "name a .png file" },
        { withFiles ({ "--snapshot", "w.png", "--size", "660" }), "--size takes WIDTHxHEIGHT" },
        { withFiles ({ "--snapshot", "w.png", "--size", "660x" }), "--size takes WIDTHxHEIGHT" },
        { withFiles ({ "--snapshot", "w.png", "--size", "-660x760" }), "--size takes WIDTHxHEIGHT" },
        { withFiles ({ "--snapshot", "w.png", "--size", "559x760" }), "between 560x680 and 1100x1100" },
        { withFiles ({ "--snapshot", "w.png", "--size", "660x1101" }), "between 560x680 and 1100x1100" },
        { withFiles ({ "--snapshot", "w.png", "--size", "99999999x760" }), "--size takes WIDTHxHEIGHT" },
        { withFiles ({ "--size", "660x760" }), "there is no --snapshot" },
    };

    for (const auto& c : cases)
    {
        try
        {
            parseRenderOptions (c.arguments);
            // Reaching this line means the case was accepted. The arguments are joined with spaces
            // so that the failure shows the command line.
            ADD_FAILURE() << "accepted: " << juce::StringArray (c.arguments.data(), static_cast<int> (c.arguments.size()))
                                                 .joinIntoString (" ");
        }
        catch (const RenderError& error)
        {
            // Every refusal here carries ExitCode::usage, whatever its reason.
            EXPECT_EQ (error.exitCode(), ExitCode::usage);
            EXPECT_NE (std::string (error.what()).find (c.reason), std::string::npos) << error.what();
        }
    }
}
