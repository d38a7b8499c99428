// The scope window: the last scopeLength samples of the delayed key input, the processed output
// and the delayed target, and the hand-over of the loudest full window to the editor under a
// sequence counter. The published samples and length are touched only as relaxed atomics, with
// the fences of the seqlock pattern, so a reader overlapping a publication races with nothing
// and discards its copy.

#include "PluginProcessor.h"

#include <algorithm>

namespace
{
template <typename Type>
Type relaxedLoad (const Type& value) noexcept
{
    return std::atomic_ref<Type> (const_cast<Type&> (value)).load (std::memory_order_relaxed);
}

template <typename Type>
void relaxedStore (Type& destination, Type value) noexcept
{
    std::atomic_ref<Type> (destination).store (value, std::memory_order_relaxed);
}

static_assert (std::atomic_ref<float>::is_always_lock_free && std::atomic_ref<int>::is_always_lock_free);
} // namespace

void VeskarAudioProcessor::captureScope (int numSamples) noexcept
{
    if (numSamples <= 0 || scopeLength == 0)
        return;

    auto w = scopeWriteIndex;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto n = static_cast<std::size_t> (i);
        const auto slot = static_cast<std::size_t> (w);
        scopeRingReference[slot] = delayedReference[n];
        scopeRingTarget[slot] = delayedTarget[n];
        scopeRingProcessed[slot] = processedOut[n];
        w = (w + 1) % scopeLength;
        if (scopeFillCount < scopeLength)
            ++scopeFillCount;
    }
    scopeWriteIndex = w;
}

void VeskarAudioProcessor::publishIfLoudest() noexcept
{
    if (scopeLength <= 0 || scopeFillCount < scopeLength)
        return;

    double energy = 0.0;
    for (std::size_t j = 0; j < static_cast<std::size_t> (scopeLength); ++j)
    {
        const double reference = scopeRingReference[j];
        const double processed = scopeRingProcessed[j];
        const double target = scopeRingTarget[j];
        energy += reference * reference + processed * processed + target * target;
    }

    if (energy >= 1e-6 && energy > bestScopeEnergy)
    {
        bestScopeEnergy = energy;
        publishScope();
    }
}

void VeskarAudioProcessor::publishScope() noexcept
{
    const auto length = static_cast<std::size_t> (scopeLength);
    if (scopeLength <= 0 || publishedReference.size() < length || publishedTarget.size() < length)
        return;

    scopeSequence.fetch_add (1); // odd: a copy is under way
    std::atomic_thread_fence (std::memory_order_release);

    const auto fill = scopeFillCount;
    const auto start = (scopeWriteIndex - fill + scopeLength) % scopeLength;
    for (int i = 0; i < fill; ++i)
    {
        const auto j = static_cast<std::size_t> ((start + i) % scopeLength);
        relaxedStore (publishedReference[static_cast<std::size_t> (i)], scopeRingReference[j]);
        relaxedStore (publishedTarget[static_cast<std::size_t> (i)], scopeRingTarget[j]);
    }
    relaxedStore (publishedLength, fill);

    scopeSequence.fetch_add (1); // even again: the window is whole
}

int VeskarAudioProcessor::copyPublishedScope (float* reference, float* target, int capacity) const noexcept
{
    for (;;)
    {
        auto before = scopeSequence.load (std::memory_order_acquire);
        while ((before & 1u) != 0)
            before = scopeSequence.load (std::memory_order_acquire);

        const auto n = std::min (relaxedLoad (publishedLength), std::max (0, capacity));
        // The vectors' storage never moves (reserved at the largest window), so data() is stable.
        const auto* publishedReferenceSamples = publishedReference.data();
        const auto* publishedTargetSamples = publishedTarget.data();
        for (int i = 0; i < n; ++i)
        {
            reference[i] = relaxedLoad (publishedReferenceSamples[i]);
            target[i] = relaxedLoad (publishedTargetSamples[i]);
        }

        std::atomic_thread_fence (std::memory_order_acquire);
        if (scopeSequence.load (std::memory_order_relaxed) == before)
            return n;
    }
}
