#pragma once

#include <juce_core/juce_core.h>

// Moves a file to the user's trash, never deleting it for good. On Linux this is the freedesktop
// trash of the current HOME (created when missing, with a ".trashinfo" record so the file can be
// restored). True when the file is gone from its place (or was not there).
bool moveToTrash(const juce::File& file);
