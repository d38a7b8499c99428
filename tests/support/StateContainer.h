#pragma once

// Saved-state blocks written byte for byte, for states that no processor would save.

#include <juce_core/juce_core.h>

#include <string>

namespace StateContainer
{
/** The framework's binary container around the bytes of `text`, as copyXmlToBinary writes it. */
inline juce::MemoryBlock aroundBytes (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}
} // namespace StateContainer
