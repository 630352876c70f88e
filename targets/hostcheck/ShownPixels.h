#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class Component;
}

// What the X server shows on the screen where `window`'s peer is, the windows inside it (a
// plug-in's editor) among it, as raw pixels, clipped to the screen. Comparing two such blocks tells
// whether anything in the window was drawn anew in between. Message thread; empty when the window
// is not on an X display.
juce::MemoryBlock shownPixels(juce::Component& window);
