#pragma once

#include <juce_core/juce_core.h>

// Moves a file to the user's trash, never deleting it for good. On Linux this is the freedesktop
// trash of the current HOME (created when missing, with a ".trashinfo" record so the file can be
// restored). True when the file is gone from its place (or was not there).
bool moveToTrash(const juce::File& file);

// As above; `trashed` is where the file lies in the trash afterwards (empty when there is none to
// give: it was not there, or the system's own trash took it).
bool moveToTrash(const juce::File& file, juce::File& trashed);

// Undoes moveToTrash: the trashed file goes back to `original`, which must not exist, and its
// record goes. False when it cannot.
bool restoreFromTrash(const juce::File& trashed, const juce::File& original);
