#pragma once

#include "presets/FileTransaction.h"
#include "presets/PresetStore.h"

// One change to the user presets on disk (a save, an edit, a rename, a delete, an import, a new
// library or bank), made as one FileTransaction. It holds the preset root's lock from start to
// end, so its checks and its steps see no other instance's change in between. It starts from the
// disk: what crashed instances left half-done is settled and the store's memory brought up to date
// first. It writes only the files it changes. When it ends, done or undone, memory is brought up
// to date again (still under the lock), so it holds what is on disk. Message thread only.
class UserPresetChange
{
  public:
    explicit UserPresetChange(PresetStore& store);
    // Undone unless finished.
    ~UserPresetChange();

    // The lock could not be taken: the change must not act, and finish() says why.
    bool isRefused() const { return !change.holdsLock(); }

    // The folder of the user library of that name: the one the store holds, or else a new folder
    // with a manifest of that name and description. A folder of that name that another instance
    // made meanwhile is taken, not doubled. Empty when it cannot be made.
    juce::File libraryFolder(const juce::String& name, const juce::String& description = {});

    // As libraryFolder, for the bank of that name in a library folder.
    juce::File bankFolder(const juce::File& libraryFolder, const juce::String& name,
                          const juce::String& description = {});

    // Writes the preset into the bank folder, over `replacing` (the file of the preset it
    // replaces; empty for a new preset): into that file while the preset's name still leads
    // there, else into the first free file of its name, the replaced file then going to the
    // trash. A file of another preset is never written. The file written; empty when it failed.
    juce::File writePreset(const juce::File& bankFolder, const Preset& preset, const juce::File& replacing);

    // Sends a file of the user folder to the trash.
    bool trash(const juce::File& file);

    // For steps of other kinds.
    FileTransaction& files() { return change; }

    // Keeps the change when `succeeded` (and its commit could be recorded), else undoes it; then
    // reads memory again from disk. A refused change is not done, and busy when another instance
    // kept the lock.
    ChangeResult finish(bool succeeded);

    UserPresetChange(const UserPresetChange&) = delete;
    UserPresetChange& operator=(const UserPresetChange&) = delete;

  private:
    PresetStore& store;
    FileTransaction change;
    bool finished = false;
};
