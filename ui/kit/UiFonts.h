#pragma once

#include <juce_graphics/juce_graphics.h>

// The base text font of the user interface. JUCE's default font until an editor loads the
// embedded typeface (loadDefaultUiFont); everything else derives its fonts from it by height.
extern juce::Font defaultUiFont;

// The embedded user-interface typeface, made once from the compiled-in font data; null when
// the data cannot be read as a font.
juce::Typeface::Ptr embeddedUiTypeface();

// Makes defaultUiFont the embedded typeface at height 16 (JUCE's default typeface at 16 when
// the embedded one cannot be made).
void loadDefaultUiFont();

// A font on the given typeface at the given height; JUCE's default typeface when it is null.
// The font holds the typeface itself, since a typeface made from memory cannot be found by
// its name on every platform.
juce::Font makeFont(const juce::Typeface::Ptr& typeface, float height);
