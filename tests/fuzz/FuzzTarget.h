#pragma once

// What one fuzz target checks. FuzzEntry.cpp, linked into every target, gives libFuzzer its entry
// points: it starts the framework once, hands each input to faultIn and aborts with the fault it
// returns, so that libFuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <string>

namespace FuzzTarget
{
/** What the target's inputs are, named in the fault message (e.g. "saved state"). */
extern const char* const inputKind;

/** Empty when handing the input where the target hands it keeps every property the target
    checks, otherwise what went wrong. Runs on the thread that started the framework. */
std::string faultIn (const std::uint8_t* data, std::size_t size);
} // namespace FuzzTarget
