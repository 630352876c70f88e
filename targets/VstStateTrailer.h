#pragma once

#include <cstddef>

// JUCE's VST3 wrapper ends the state block it gives a host with a trailer of its own: eight zero
// bytes, its private data (a ValueTree in binary form holding "Bypass"), that data's size as a
// 64-bit little-endian number and the text "JUCEPrivateData". A host's block may come from
// anywhere (a session file from another machine), and the wrapper as JUCE ships it trusts the
// size, so a wrong one makes it read outside the block, and reads the private data with
// ValueTree::readFromData, which recurses once per level and reserves whatever counts it meets.
// The wrapper in this build splits a host's block here instead.
struct VstStateParts
{
    // The processor's own state at the start of the block: the whole block when it has no trailer,
    // or a trailer whose size does not fit inside the block.
    size_t processorStateSize = 0;
    // The private data when ValueTree::readFromData can read it safely: at most
    // maxPrivateDataBytes, nested no deeper than the bounded reader's depth, and no count or length
    // reaching past its end. Otherwise nullptr and 0.
    const char* privateData = nullptr;
    size_t privateDataSize = 0;
};

// Far above the few dozen bytes the wrapper writes.
constexpr size_t maxPrivateDataBytes = 1024;

VstStateParts splitVstState(const void* block, int sizeInBytes);
