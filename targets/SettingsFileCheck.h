#pragma once

#include <juce_core/juce_core.h>

// JUCE's standalone application reads its settings file with a parser that recurses once per
// level of nesting, before any code of this program runs, so a damaged file would end the program
// at every start. A file the bounded reader refuses is renamed with ".unreadable" appended (the
// first such name that is free) and the program starts with default settings; the user keeps the
// file. Returns the file's new place, or a default File when it was left where it was.
juce::File moveAsideUnreadableSettings(const juce::File& settings);
