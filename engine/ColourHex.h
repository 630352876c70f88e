#pragma once

#include <juce_graphics/juce_graphics.h>

// Colour from hexadecimal text: "#00d979" (opaque), "0x..." or "RRGGBBAA" forms.
juce::Colour colourFromHex(const juce::String& text);
juce::Colour colourFromHexLiteral(const char* text);

// The six lower-case RGB digits written into saved state (alpha is not written).
juce::String colourToHexString(const juce::Colour& colour);
