/*
 * Checks at run time which vector instruction sets this x86 processor supports and picks the
 * fastest, trying avx512 before avx2; other architectures get only the portable set.
 */
#include "InstructionSet.h"

#include <initializer_list>

namespace Veskar
{

bool isSupported (InstructionSet set)
{
    if (set == InstructionSet::portable)
        return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    if (set == InstructionSet::avx2)
        return avx2;
    // Any set other than portable and avx2 is avx512, which also requires AVX2 and FMA.
    return avx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
#else
    return false;
#endif
}

InstructionSet fastestInstructionSet()
{
    for (const auto set : { InstructionSet::avx512, InstructionSet::avx2 })
        if (isSupported (set))
            return set;
    return InstructionSet::portable;
}

} // namespace Veskar
