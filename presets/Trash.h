#pragma once

#include <juce_core/juce_core.h>

// The user's trash, which keeps what the program removes: nothing is deleted for good. On Linux
// this is the freedesktop trash of the current HOME (made when missing), where each file has a
// ".trashinfo" record so the desktop can restore it.

// The trash folder (with "files" and "info" in it); empty where the program has none of its own.
juce::File trashFolder();

// A place in the trash for one file: where it lies once trashed (its record is trashInfoOf that),
// and the temporary name of a copy made when the trash is on another file system.
struct TrashSlot
{
    juce::File trashed;
    juce::File temporary;
};

// A place for the file that is free now, so that it can be recorded before its record is made.
// False when the trash cannot be written.
bool findTrashSlot(const juce::File& file, TrashSlot& slot);

// Reserves the place by making the file's record there, exclusively: false when another program
// took the place meanwhile, or the record cannot be written.
bool reserveTrashSlot(const juce::File& file, const TrashSlot& slot);

// Moves the file into its reserved place; between file systems a whole, checked copy is made
// through slot.temporary before the file goes. False when the file is still where it was.
bool moveIntoTrash(const juce::File& file, const TrashSlot& slot);

// The record of a file lying in the trash.
juce::File trashInfoOf(const juce::File& trashed);

// Gives the place back while the file never arrived there: its record goes, when it is the file's
// (another program's record of the place stays). False when a record of the file stays.
bool releaseTrashSlot(const juce::File& file, const TrashSlot& slot);

// Undoes a move into the trash: the trashed file goes back to `original`, which must not exist,
// and its record goes. False when it cannot.
bool restoreFromTrash(const juce::File& trashed, const juce::File& original);
