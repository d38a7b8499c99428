// The streaming aligner allocates only while it is built: process() must not allocate on any
// path (lock, vote, weighted median, tracking, onsets, re-arm). This file replaces the global
// operator new to count allocations, so it is a test program of its own.

#include "AlignerTestSupport.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

void* allocate (std::size_t size)
{
    if (counting.load())
        allocations.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return counting.load() ? (allocations.fetch_add (1), std::malloc (size == 0 ? 1 : size)) : std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace AlignerTest;
using Veskar::StreamingAligner;

namespace
{
/** Streams in host-sized calls of 512 samples and returns how many allocations they made. */
long allocationsWhileStreaming (StreamingAligner& aligner, const std::vector<float>& boom, const std::vector<float>& lav)
{
    std::vector<float> out (lav.size());
    allocations = 0;
    counting = true;
    for (std::size_t start = 0; start < lav.size(); start += 512)
    {
        const auto n = std::min<std::size_t> (512, lav.size() - start);
        aligner.process (boom.data() + start, lav.data() + start, out.data() + start, n);
        aligner.setManualDelayOffsetMs (0.1);
        aligner.setPolarityOverride (0);
        (void) aligner.latestEstimate();
    }
    counting = false;
    return allocations.load();
}
} // namespace

TEST (StreamingAlignerAllocation, trackingAnInvertedDriftingTargetAllocatesNothing)
{
    // Candidate lists fill past their length before the lock; the inverted verdict drops a
    // first lock; curve tracking follows the drift.
    auto settings = fastSettings();
    settings.acquisitionMs = 100.0;
    settings.maxCandidates = 8;
    settings.minPolarityVotes = 8;
    StreamingAligner aligner (rate, settings);
    const auto boom = TestSignals::smoothNoise (rate, 41);
    const auto lav = TestSignals::inverted (TestSignals::delayedAlong (boom, [] (std::size_t i) { return -30.0 + 20.0 * static_cast<double> (i) / rate; }));
    EXPECT_EQ (allocationsWhileStreaming (aligner, boom, lav), 0);
    EXPECT_EQ (aligner.latestEstimate().polarity, -1);
    EXPECT_GT (aligner.latestEstimate().refinedDelaySamples, -15.0); // it tracked
}

TEST (StreamingAlignerAllocation, localReSearchAllocatesNothing)
{
    auto settings = fastSettings();
    settings.curveTracking = false;
    StreamingAligner aligner (rate, settings);
    const auto boom = TestSignals::smoothNoise (rate / 2, 42);
    const auto lav = TestSignals::delayedAlong (boom, [] (std::size_t i) { return 10.0 + 8.0 * static_cast<double> (i) / rate; });
    EXPECT_EQ (allocationsWhileStreaming (aligner, boom, lav), 0);
    EXPECT_GT (aligner.latestEstimate().correlation, 0.0);
}

TEST (StreamingAlignerAllocation, musicOnsetLockMedianAndSilenceReArmAllocateNothing)
{
    StreamingAligner aligner (rate, Veskar::musicAlignerSettings);
    const auto material = TestSignals::plucks (81600, rate, 43);
    const auto boom = TestSignals::concatenated ({ material, std::vector<float> (30000, 0.0f) });
    const auto lav = TestSignals::shifted (boom, 50);
    EXPECT_EQ (allocationsWhileStreaming (aligner, boom, lav), 0);
    EXPECT_EQ (aligner.latestEstimate().delaySamples, 50);
    EXPECT_TRUE (aligner.consumeRearmFlag());
}
