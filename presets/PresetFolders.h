#pragma once

#include <juce_core/juce_core.h>

// The folder "Presets" under the program's folder in the user's application-data folder
// (~/.config/Morvane/Presets on Linux); an empty File when that folder cannot be determined.
// Nothing is created.
juce::File presetsFolder();

// "Factory" and "User" in presetsFolder(); empty when it is.
juce::File factoryPresetFolder();
juce::File userPresetFolder();

// Where changes of several files under a preset root record their journal (ChangeJournal): the
// hidden folder ".journal" in it.
juce::File changeJournalFolder(const juce::File& presetsRoot);

// What lies in the preset root where its lock file or its journal folder goes and could not be
// moved aside, which keeps every change out: something other than a file at ".lock"
// (PresetRootLock::isBlockedAt), or else something other than a folder at ".journal"
// (ChangeJournal::isBlockedAt). Empty when neither.
juce::File entryInTheWay(const juce::File& presetsRoot);
