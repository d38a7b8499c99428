// Fuzz target: every input is the component state a VST3 host hands back (IComponent::setState
// with a stream of the bytes), read by the framework's VST3 client as the plug-in's binary
// compiles it (with the corrections in plugin/wrappers). As in a host, one component is made
// through the plug-in's factory and restores state after state; each input is restored over the
// component's first state, so that a fault reproduces from the input alone. After any input the
// component must save a state that it restores and saves again byte for byte the same.

#include "FuzzTarget.h"

// The client compiles the SDK's implementation of these (the plug-in hosts no VST3 here).
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
using namespace Steinberg;
using Bytes = std::vector<char>;

IPtr<Vst::IComponent> makeComponent (FUnknown& hostContext)
{
    const auto factory = owned (GetPluginFactory());
    for (int32 i = 0, count = factory->countClasses(); i < count; ++i)
    {
        PClassInfo info;
        if (factory->getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;
        Vst::IComponent* component = nullptr;
        if (factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk)
            break;
        const auto owner = owned (component);
        if (component->initialize (&hostContext) != kResultOk)
            break;
        return owner;
    }
    std::fprintf (stderr, "the plug-in's factory makes no audio effect component\n");
    std::abort();
}

// The bytes as a stream that tells its size, as many hosts' streams do: the client then reads the
// state into a block of exactly that size, so that AddressSanitizer sees a read past its end.
class SizedStream final : public MemoryStream, public ISizeableStream
{
public:
    using MemoryStream::MemoryStream;

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (! FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
            return MemoryStream::queryInterface (iid, object);
        addRef();
        *object = static_cast<ISizeableStream*> (this);
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return MemoryStream::addRef(); }
    uint32 PLUGIN_API release() override { return MemoryStream::release(); }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = getSize();
        return kResultOk;
    }
    tresult PLUGIN_API setStreamSize (int64 size) override
    {
        setSize (size);
        return kResultOk;
    }
};

tresult restore (Vst::IComponent& component, Bytes bytes)
{
    const auto stream = owned (new SizedStream (bytes.data(), static_cast<TSize> (bytes.size())));
    return component.setState (static_cast<MemoryStream*> (stream.get()));
}

std::optional<Bytes> savedState (Vst::IComponent& component)
{
    const auto stream = owned (new MemoryStream());
    if (component.getState (stream) != kResultOk)
        return std::nullopt;
    return Bytes (stream->getData(), stream->getData() + stream->getSize());
}

struct Host
{
    IPtr<Vst::HostApplication> application = owned (new Vst::HostApplication());
    IPtr<Vst::IComponent> component = makeComponent (*application);
    Bytes firstState = savedState (*component).value();
};
} // namespace

const char* const FuzzTarget::inputKind = "VST3 component state";

std::string FuzzTarget::faultIn (const std::uint8_t* data, std::size_t size)
{
    // Made on the first input and kept for the whole run, as a host keeps its plug-in.
    static auto& host = *new Host();
    auto& component = *host.component;

    if (restore (component, host.firstState) != kResultTrue)
        return "the component refuses its first state";
    restore (component, Bytes (data, data + size));

    const auto saved = savedState (component);
    if (! saved.has_value())
        return "getState fails";
    if (restore (component, *saved) != kResultTrue)
        return "the component refuses the state it saved";
    if (savedState (component) != saved)
        return "the state the component saved does not save back byte for byte";
    return {};
}
