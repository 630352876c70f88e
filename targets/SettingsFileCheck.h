#pragma once

#include <juce_core/juce_core.h>

// JUCE's standalone application reads its settings file with parsers that recurse once per level
// of nesting: the file, then values in it as documents of their own (the audio set-up as it
// starts, every value when it saves). So a damaged file would end the program at every start.
// Its mended application calls this first. A file the bounded reader refuses, itself or any such
// value, is renamed with ".unreadable" appended (the first such name that is free) and the program
// starts with default settings; the user keeps the file. Returns whether JUCE may read the
// settings file: false when a refused file could not be renamed (a read-only folder).
bool moveAsideUnreadableSettings(const juce::File& settings);
