#pragma once

#include <juce_core/juce_core.h>

// The one way a display name (library, bank, preset, module preset, module type) becomes part of
// a file name: the characters that file systems refuse or that lead elsewhere ( / \ : * ? " < > |
// and control characters) become "_", surrounding blanks go, a leading "~" or "." becomes "_",
// the result is cut to a safe length in UTF-8 bytes, and an empty result becomes "Untitled".
juce::String safeFileStem(const juce::String& displayName);

// The file stem + (n > 1 ? " (n)" : "") + extension: the n-th candidate name for a display name
// whose first choice is taken.
juce::String numberedFileName(const juce::String& stem, int n, const juce::String& extension);

// True when file lies directly in folder, so a write, move or delete cannot reach elsewhere.
bool isDirectChildOf(const juce::File& file, const juce::File& folder);

// Whether two file names name the same file on this system.
bool sameFileName(const juce::String& a, const juce::String& b);

// The path with every link resolved; the path as given when it does not exist.
juce::File resolvedFile(const juce::File& file);

// True when the target (or, while it does not exist, its nearest existing folder) lies inside
// root once links are resolved.
bool staysInside(const juce::File& target, const juce::File& root);
