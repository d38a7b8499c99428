// Hands the built VST3 and LV2 binaries saved states damaged where the framework's wrappers read
// them before the plug-in sees a byte, through JUCE's own hosting, which passes them on to the
// wrapper exactly as a host does: the VST3 component state inside the hosting's own container,
// the LV2 state as the Turtle text of a preset. A damaged state is refused and leaves every
// parameter as it was; a wrapper's private data nested too deep for its reader does not keep
// the plug-in's own block from restoring. Each case runs as a process of its own under CTest, so
// a crash fails that case alone.

#include "support/JuceTestEnvironment.h"
#include "support/PluginBinaryHosting.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace
{
using namespace PluginBinaryHosting;

constexpr double rate = 16000.0;
constexpr int blockSize = 256;

const Lv2Home lv2Home;

/** Music, English, -10 ms, inverted, 37.5 %: what the saved state holds. */
const std::vector<Setting> savedSettings = {
    { "Modo", 1.0f }, { "Idioma", 1.0f }, { "Ajuste de retardo", 0.25f }, { "Polaridad", 1.0f }, { "Cantidad de fase", 0.375f },
};

/** Dialogue, Spanish, +5 ms, normal, 80 %: what the instance holds when the state comes back,
    each unlike its saved value, so that a restore of any of them shows. */
const std::vector<Setting> currentSettings = {
    { "Modo", 0.0f }, { "Idioma", 0.0f }, { "Ajuste de retardo", 0.625f }, { "Polaridad", 0.5f }, { "Cantidad de fase", 0.8f },
};

/** One binary loaded and prepared through its format's hosting, as a host starts playback. */
class HostedInstance
{
public:
    explicit HostedInstance (const Format& binary)
        : format (binary.make()),
          instance (loadPrepared (*format, binary, rate, blockSize, error))
    {
    }

    ~HostedInstance()
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    /** Sets the parameters as a host's controls do; the next block passes them to the plug-in
        (an LV2 plug-in sees a value only with a block). */
    void set (const std::vector<Setting>& settings)
    {
        for (const auto& setting : settings)
            parameterNamed (*instance, setting.name)->setValueNotifyingHost (setting.normalised);
        runBlock();
    }

    /** Sets the bypass control that the VST3 wrapper adds and saves in its private data. */
    void setBypassed (bool bypassed)
    {
        instance->getBypassParameter()->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        runBlock();
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        return saved;
    }

    /** Hands the state back, then runs a block, after which the host reads what the plug-in
        changed. */
    void restore (const juce::MemoryBlock& saved)
    {
        instance->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        runBlock();
    }

    void expectParameters (const std::vector<Setting>& expected)
    {
        for (const auto& setting : expected)
            EXPECT_NEAR (parameterNamed (*instance, setting.name)->getValue(), setting.normalised, 1e-6f) << setting.name;
    }

    float bypass() const { return instance->getBypassParameter()->getValue(); }

    juce::String error;
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;

private:
    void runBlock() { runSilentBlocks (*instance, blockSize); }
};

//==============================================================================
// The VST3 component state as JUCE's VST3 client writes it: the plug-in's block, a zero int64,
// the client's private data (a value tree in the framework's binary form), the private data's
// size as a little-endian int64, and the marker.

const juce::String privateDataMarker ("JUCEPrivateData");
constexpr std::size_t sizeFieldBytes = sizeof (juce::int64);

bool endsWithTheMarker (const juce::MemoryBlock& component)
{
    const auto markerBytes = static_cast<std::size_t> (privateDataMarker.length());
    return component.getSize() >= markerBytes + sizeFieldBytes
        && std::memcmp (static_cast<const char*> (component.getData()) + component.getSize() - markerBytes, privateDataMarker.toRawUTF8(), markerBytes) == 0;
}

/** Where the trailer's size field starts. */
std::size_t sizeFieldOffset (const juce::MemoryBlock& component)
{
    return component.getSize() - static_cast<std::size_t> (privateDataMarker.length()) - sizeFieldBytes;
}

juce::MemoryBlock withDeclaredPrivateSize (juce::MemoryBlock component, juce::int64 declared)
{
    juce::MemoryOutputStream field;
    field.writeInt64 (declared);
    component.copyFrom (field.getData(), static_cast<int> (sizeFieldOffset (component)), sizeFieldBytes);
    return component;
}

/** The saved component state with its private data replaced, the trailer consistent. */
juce::MemoryBlock withPrivateData (const juce::MemoryBlock& component, const juce::MemoryBlock& privateData)
{
    juce::int64 savedPrivateSize = 0;
    component.copyTo (&savedPrivateSize, static_cast<int> (sizeFieldOffset (component)), sizeFieldBytes);
    const auto blockBytes = sizeFieldOffset (component) - static_cast<std::size_t> (juce::ByteOrder::swapIfBigEndian (savedPrivateSize)) - sizeFieldBytes;

    juce::MemoryOutputStream out;
    out.write (component.getData(), blockBytes);
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 (static_cast<juce::int64> (privateData.getSize()));
    out << privateDataMarker.toRawUTF8();
    return out.getMemoryBlock();
}

/** A value tree in the framework's binary form whose nodes nest `depth` deep, one child each.
    Written node by node: the framework's own writer recurses per level, as its reader does. */
juce::MemoryBlock nestedTree (int depth)
{
    juce::MemoryOutputStream out;
    for (int level = 1; level <= depth; ++level)
    {
        out.writeString ("n");
        out.writeCompressedInt (0);                      // properties
        out.writeCompressedInt (level < depth ? 1 : 0);  // children
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock keptFind (const char* name)
{
    const auto file = juce::File (VESKAR_WRAPPER_FINDS_DIR).getChildFile ("vst3").getChildFile (name);
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
    return bytes;
}

/** The component state inside a hosted VST3 instance's state: JUCE's hosting keeps it in base64
    as the "IComponent" element of its own XML, and hands exactly those bytes to the component. */
std::optional<juce::MemoryBlock> componentStateOf (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock bytes;
    if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
        return std::nullopt;
    return bytes;
}

juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    auto* element = xml->getChildByName ("IComponent");
    element->deleteAllTextElements();
    element->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

enum class Outcome
{
    refused,        // every parameter, the bypass too, keeps its value
    blockRestores,  // the plug-in's parameters take the block's values, the bypass keeps its own
    restores,       // and the bypass takes the saved one
};

struct ComponentStateCase
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& saved)> damage;
    Outcome outcome;
};

std::vector<ComponentStateCase> componentStateCases()
{
    const auto declaring = [] (auto size) { return [size] (const juce::MemoryBlock& saved) { return withDeclaredPrivateSize (saved, size (saved)); }; };
    const auto everythingBeforeTheSizeField = [] (const juce::MemoryBlock& saved) { return static_cast<juce::int64> (sizeFieldOffset (saved)); };
    return {
        { "asSaved", [] (const juce::MemoryBlock& saved) { return saved; }, Outcome::restores },
        { "keptFindWithAWildSize", [] (const juce::MemoryBlock&) { return keptFind ("trailer-size-wild.state"); }, Outcome::refused },
        { "sizeOneBeyondTheData", declaring ([=] (const auto& saved) { return everythingBeforeTheSizeField (saved) + 1; }), Outcome::refused },
        { "sizeCoveringTheWholeData", declaring (everythingBeforeTheSizeField), Outcome::refused },
        { "sizeMinusOne", declaring ([] (const auto&) { return juce::int64 { -1 }; }), Outcome::refused },
        { "sizeMinusEight", declaring ([] (const auto&) { return juce::int64 { -8 }; }), Outcome::refused },
        { "privateTreeNested300000Deep", [] (const juce::MemoryBlock& saved) { return withPrivateData (saved, nestedTree (300000)); }, Outcome::blockRestores },
    };
}

void PrintTo (const ComponentStateCase& testCase, std::ostream* out) { *out << testCase.name; }

class Vst3ComponentState : public ::testing::TestWithParam<ComponentStateCase> {};

TEST_P (Vst3ComponentState, isRefusedOrRestoresAsItsDamageAllows)
{
    HostedInstance host (vst3Binary());
    ASSERT_NE (host.instance, nullptr) << host.error;
    ASSERT_NE (host.instance->getBypassParameter(), nullptr);
    host.set (savedSettings);
    host.setBypassed (false);
    const auto saved = host.state();
    const auto component = componentStateOf (saved);
    ASSERT_TRUE (component.has_value());
    ASSERT_TRUE (endsWithTheMarker (*component));

    host.set (currentSettings);
    host.setBypassed (true);
    host.restore (withComponentState (saved, GetParam().damage (*component)));

    switch (GetParam().outcome)
    {
        case Outcome::refused:
            host.expectParameters (currentSettings);
            EXPECT_EQ (host.bypass(), 1.0f);
            break;
        case Outcome::blockRestores:
            host.expectParameters (savedSettings);
            EXPECT_EQ (host.bypass(), 1.0f);
            break;
        case Outcome::restores:
            host.expectParameters (savedSettings);
            EXPECT_EQ (host.bypass(), 0.0f);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, Vst3ComponentState, ::testing::ValuesIn (componentStateCases()),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// The LV2 state: JUCE's LV2 client saves the plug-in's block as the text of one property,
// "<byte count>.<base64 characters>", and decodes it on restore.

/** Caps the process's address space at what it maps now plus `headroom` while it lives, so that
    an allocation sized by a damaged count fails instead of being granted untouched. */
class AddressSpaceCap
{
public:
    explicit AddressSpaceCap (rlim_t headroom)
    {
        getrlimit (RLIMIT_AS, &previous);
        rlim_t pages = 0;
        std::ifstream ("/proc/self/statm") >> pages;
        auto capped = previous;
        capped.rlim_cur = std::min (previous.rlim_max, pages * static_cast<rlim_t> (sysconf (_SC_PAGESIZE)) + headroom);
        setrlimit (RLIMIT_AS, &capped);
    }
    ~AddressSpaceCap() { setrlimit (RLIMIT_AS, &previous); }

private:
    rlimit previous {};
};

struct StateStringCase
{
    const char* name;
    const char* byteCount;  // null: as saved
    bool restores;
};

/** The Turtle text with the byte count of its state string replaced, or nothing when the text
    holds no state string. */
std::optional<juce::String> withByteCount (const juce::String& turtle, const juce::String& byteCount)
{
    const auto property = turtle.indexOf (":StateString>");
    const auto opening = property < 0 ? -1 : turtle.indexOfChar (property, '"');
    const auto dot = opening < 0 ? -1 : turtle.indexOfChar (opening, '.');
    if (dot < 0)
        return std::nullopt;
    return turtle.replaceSection (opening + 1, dot - opening - 1, byteCount);
}

void PrintTo (const StateStringCase& testCase, std::ostream* out) { *out << testCase.name; }

class Lv2StateString : public ::testing::TestWithParam<StateStringCase> {};

TEST_P (Lv2StateString, isRefusedOrRestoresWithinBoundedMemory)
{
    HostedInstance host (lv2Binary());
    ASSERT_NE (host.instance, nullptr) << host.error;
    host.set (savedSettings);
    const auto saved = host.state().toString();

    host.set (currentSettings);
    const auto damaged = GetParam().byteCount == nullptr ? std::optional (saved) : withByteCount (saved, GetParam().byteCount);
    ASSERT_TRUE (damaged.has_value()) << saved;
    {
        const AddressSpaceCap cap (512 * 1024 * 1024);
        host.restore (juce::MemoryBlock (damaged->toRawUTF8(), damaged->getNumBytesAsUTF8()));
    }

    host.expectParameters (GetParam().restores ? savedSettings : currentSettings);
}

INSTANTIATE_TEST_SUITE_P (Cases, Lv2StateString,
                          ::testing::Values (StateStringCase { "countAsSaved", nullptr, true },
                                             StateStringCase { "negativeCount", "-4", false },
                                             StateStringCase { "countBeyondTheData", "2000000000", false }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
