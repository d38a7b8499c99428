#pragma once

// Replaces the global operator new to count the allocations made by the threads that arm the
// counter. Include it in exactly one source file of a test program, which then runs on its own.

#include <atomic>
#include <cstdlib>
#include <new>

namespace CountingAllocator
{
inline thread_local bool countingThisThread = false;
inline std::atomic<long> allocations { 0 };

inline void* allocate (std::size_t size) noexcept
{
    if (countingThisThread)
        allocations.fetch_add (1);
    return std::malloc (size == 0 ? 1 : size);
}

inline void* allocateOrThrow (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

/** Counts this thread's allocations while it lives. */
struct Scope
{
    Scope() { countingThisThread = true; }
    ~Scope() { countingThisThread = false; }
};
} // namespace CountingAllocator

void* operator new (std::size_t size) { return CountingAllocator::allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return CountingAllocator::allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return CountingAllocator::allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return CountingAllocator::allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
