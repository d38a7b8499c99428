#pragma once

namespace Veskar
{

/** The vector instruction sets the engine's kernels are built for. Every kernel gives the same
    bits on every set; the sets differ only in speed. */
enum class InstructionSet
{
    portable, // whatever the compiler targets by default
    avx2,     // x86-64 with AVX2 and FMA
    avx512    // x86-64 with AVX-512 F and VL (and AVX2, FMA)
};

/** Whether this processor (and its operating system) runs the set. */
bool isSupported (InstructionSet set);

/** The fastest supported set. */
InstructionSet fastestInstructionSet();

} // namespace Veskar
