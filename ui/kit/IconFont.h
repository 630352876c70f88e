#pragma once

#include <juce_graphics/juce_graphics.h>

// The program's own icon typeface: five glyphs drawn as paths at private-use code points, shown
// as text on icon buttons (component property "iconButton").
inline const juce::String iconCopy = juce::String::charToString((juce::juce_wchar)0xF11B);
inline const juce::String iconConnections = juce::String::charToString((juce::juce_wchar)0xF112);
inline const juce::String iconPower = juce::String::charToString((juce::juce_wchar)0xF16B);
inline const juce::String iconMidiPlug = juce::String::charToString((juce::juce_wchar)0xF158);
inline const juce::String iconSpeaker = juce::String::charToString((juce::juce_wchar)0xF189);

// The icon typeface, made once.
juce::Typeface::Ptr iconTypeface();

// A font on the icon typeface at the given height.
juce::Font iconFont(float height);
