/*
 * Loads the plug-in's VST3 or LV2 bundle through JUCE's hosting and keeps alive what the instance
 * depends on. For VST3 the bundle path is searched directly. For LV2 the constructor builds a
 * temporary home folder whose .lv2 holds only a symbolic link to the bundle, and points HOME there
 * while the LV2 format is created. instantiate() then takes the first description named as this
 * product, and the destructor frees the instance, then the format, then the temporary folder.
 */
#include "PluginBuilds.h"

#include "RenderError.h"

#include <cstdlib>

namespace
{

[[noreturn]] void unavailable (const juce::String& message)
{
    throw RenderError (ExitCode::unavailable, message.toStdString());
}

/** Sets HOME for its lifetime. JUCE's LV2 hosting searches only ~/.lv2 and the system folders,
    and an installed copy there would shadow the bundle asked for (lilv keeps the first plug-in
    it finds under a URI): pointing HOME at a folder whose .lv2 holds only that bundle makes
    the search find exactly it. */
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home)
        : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        // setenv changes the environment of the whole process, so every thread sees this HOME
        // until the destructor puts the earlier value back.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

private:
    juce::String previous;
};

std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format, const juce::String& identifier,
                                                        const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, identifier);

    const auto productName = juce::String (JucePlugin_Name);
    for (const auto* type : types)
    {
        // A bundle may describe several types; only one carrying this product's name is used, and
        // the first such one is returned.
        if (type->name != productName)
            continue;

        juce::String error;
        auto instance = format.createInstanceFromDescription (*type, sampleRate, blockSize, error);
        if (instance == nullptr)
            unavailable ("the " + format.getName() + " bundle '" + bundle.getFullPathName() + "' did not load: " + error);
        return instance;
    }
    unavailable ("the " + format.getName() + " bundle '" + bundle.getFullPathName() + "' holds no " + productName
                 + " plug-in");
}

} // namespace

juce::File defaultBundle (PluginBuild build)
{
    const auto here = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    switch (build)
    {
        case PluginBuild::vst3:   return here.getChildFile (VESKAR_VST3_BUNDLE_FROM_HOST);
        case PluginBuild::lv2:    return here.getChildFile (VESKAR_LV2_BUNDLE_FROM_HOST);
        // direct loads no binary, so it has no bundle and gets an empty File.
        case PluginBuild::direct: break;
    }
    return {};
}

LoadedPlugin::LoadedPlugin (PluginBuild build, const juce::File& bundle, double sampleRate, int blockSize)
{
    jassert (build != PluginBuild::direct);

    if (! bundle.isDirectory())
        unavailable ("no " + buildName (build) + " bundle at '" + bundle.getFullPathName()
                     + "' (build the plug-in, or name the bundle with --plugin)");

    if (build == PluginBuild::vst3)
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        pluginInstance = instantiate (*format, bundle.getFullPathName(), bundle, sampleRate, blockSize);
        return;
    }

    // createTempFile only names a fresh path; createDirectory on its .lv2 child below makes the
    // folders.
    lv2Home = juce::File::createTempFile ("quorlin-lv2");
    const auto searchFolder = lv2Home.getChildFile (".lv2");
    if (! searchFolder.createDirectory()
        || ! bundle.createSymbolicLink (searchFolder.getChildFile (bundle.getFileName()), true))
    {
        lv2Home.deleteRecursively();
        unavailable ("cannot make a search folder for the LV2 bundle in '" + lv2Home.getFullPathName() + "'");
    }

    try
    {
        {
            // The scope covers only the format's construction, so the search that the class
            // comment describes must happen there; HOME has its earlier value again before
            // instantiate runs.
            const ScopedHome scopedHome (lv2Home);
            format = std::make_unique<juce::LV2PluginFormat>();
        }
        pluginInstance = instantiate (*format, JucePlugin_LV2URI, bundle, sampleRate, blockSize);
    }
    catch (...)
    {
        format.reset();
        lv2Home.deleteRecursively();
        throw;
    }
}

LoadedPlugin::~LoadedPlugin()
{
    // Instance before format, and format before the folder: the instance relies on both.
    pluginInstance.reset();
    format.reset();
    if (lv2Home != juce::File())
        lv2Home.deleteRecursively(); // removes the link, never the bundle it points to
}
