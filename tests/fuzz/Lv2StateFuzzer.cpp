// Fuzz target: every input is the state string an LV2 host hands back (the state interface's
// restore, retrieving the input as the atom:String property under the client's state key), read
// by the framework's LV2 client as the plug-in's binary compiles it (with the corrections in
// plugin/wrappers). As in a host, one instance is made through the plug-in's descriptor and
// restores state after state; each input is restored over the instance's first state, so that a
// fault reproduces from the input alone. A refused state must leave the instance as it was, and
// after any input the instance must store a state that it restores and stores again the same.

#include "FuzzTarget.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

namespace
{
// The host's URID table: URID n is the n-th URI mapped.
class UridTable
{
public:
    LV2_URID_Map map { this, [] (LV2_URID_Map_Handle table, const char* uri) { return static_cast<UridTable*> (table)->idOf (uri); } };
    LV2_URID_Unmap unmap { this, [] (LV2_URID_Unmap_Handle table, LV2_URID id) { return static_cast<UridTable*> (table)->uriOf (id); } };

    LV2_URID idOf (const char* uri)
    {
        auto found = std::find (uris.begin(), uris.end(), uri);
        if (found == uris.end())
            found = uris.insert (uris.end(), uri);
        return static_cast<LV2_URID> (found - uris.begin() + 1);
    }

    const char* uriOf (LV2_URID id) const
    {
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

private:
    std::deque<std::string> uris; // a deque keeps each URI where it is as the table grows
};

// One state property as the client stores it and the host hands it back.
struct Property
{
    LV2_URID key = 0;
    LV2_URID type = 0;
    std::string value; // the bytes, a string's terminating zero included
    int count = 0;     // how many properties the client stored

    bool operator== (const Property&) const = default;
};

LV2_State_Status storeProperty (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
{
    auto& stored = *static_cast<Property*> (handle);
    stored.key = key;
    stored.type = type;
    stored.value.assign (static_cast<const char*> (value), size);
    ++stored.count;
    return LV2_STATE_SUCCESS;
}

const void* retrieveProperty (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    const auto& property = *static_cast<const Property*> (handle);
    if (key != property.key)
        return nullptr;
    *size = property.value.size();
    *type = property.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return property.value.data();
}

[[noreturn]] void failToStart (const char* why)
{
    std::fprintf (stderr, "the LV2 client cannot start: %s\n", why);
    std::abort();
}

struct Host
{
    Host()
    {
        const auto* descriptor = lv2_descriptor (0);
        if (descriptor == nullptr)
            failToStart ("no descriptor");
        instance = descriptor->instantiate (descriptor, 48000.0, "", features);
        if (instance == nullptr)
            failToStart ("instantiate refuses the host's features");
        state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        if (state == nullptr)
            failToStart ("no state interface");
        // The processor completes a state it restores, so its state as made is not yet one that
        // restores to itself: the first state is the one stored after restoring that.
        const auto made = stored();
        if (made.count != 1 || made.key != stateKey || made.type != stringType || restore (made) != LV2_STATE_SUCCESS)
            failToStart ("its state is not one string under " JucePlugin_LV2URI ":StateString");
        firstState = stored();
    }

    LV2_State_Status restore (const Property& property)
    {
        return state->restore (instance, retrieveProperty, const_cast<Property*> (&property), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, noFeatures);
    }

    Property stored()
    {
        Property property;
        if (state->save (instance, storeProperty, &property, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, noFeatures) != LV2_STATE_SUCCESS)
            property.count = -1;
        return property;
    }

    UridTable urids;
    // What the client requires of a host: URID mapping, a bounded block length and its maximum.
    const int32_t maxBlockLength = 1024;
    const LV2_Options_Option options[2] {
        { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_BUF_SIZE__maxBlockLength), sizeof (maxBlockLength), urids.idOf (LV2_ATOM__Int), &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.map };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmap };
    const LV2_Feature boundedBlockLengthFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature* const features[5] { &mapFeature, &unmapFeature, &boundedBlockLengthFeature, &optionsFeature, nullptr };
    const LV2_Feature* const noFeatures[1] { nullptr };

    // The key under which the client stores its state string.
    const LV2_URID stateKey = urids.idOf (JucePlugin_LV2URI ":StateString");
    const LV2_URID stringType = urids.idOf (LV2_ATOM__String);

    LV2_Handle instance = nullptr;
    const LV2_State_Interface* state = nullptr;
    Property firstState;
};
} // namespace

const char* const FuzzTarget::inputKind = "LV2 state string";

std::string FuzzTarget::faultIn (const std::uint8_t* data, std::size_t size)
{
    // Made on the first input and kept for the whole run, as a host keeps its plug-in.
    static auto& host = *new Host();

    if (host.restore (host.firstState) != LV2_STATE_SUCCESS)
        return "the instance refuses its first state";

    // An atom:String's bytes end with a zero, which the host hands back as part of the value.
    const Property input { host.stateKey, host.stringType, std::string (reinterpret_cast<const char*> (data), size) + '\0', 1 };
    const auto status = host.restore (input);

    const auto saved = host.stored();
    if (saved.count != 1 || saved.key != host.stateKey || saved.type != host.stringType)
        return "the instance no longer stores one state string";
    if (status != LV2_STATE_SUCCESS && saved != host.firstState)
        return "a refused state changed the instance";
    if (host.restore (saved) != LV2_STATE_SUCCESS)
        return "the instance refuses the state it stored";
    if (host.stored() != saved)
        return "the state the instance stored does not store back the same";
    return {};
}
