#pragma once

#include <juce_core/juce_core.h>

// A plug-in state block in JUCE's binary form (a magic number, the text's length with its closing
// zero, the text, a zero) around any bytes, also those AudioProcessor::copyXmlToBinary never writes.
inline juce::MemoryBlock stateBlockHolding(const void* text, size_t bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(bytes) + 1);
    out.write(text, bytes);
    out.writeByte(0);
    out.flush();
    return block;
}
