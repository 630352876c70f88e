#pragma once

#include "engine/PresetLocation.h"
#include "presets/Preset.h"

#include <map>

// A bank of presets; on disk a ".bank" folder with "manifest.xml" and one ".preset" file each.
struct PresetBank
{
    juce::String name;
    juce::String description;
    juce::Array<Preset> presets;

    // The folder this bank was read from or last saved to; empty for a new bank. Saving reuses it
    // while its manifest still names the bank, so the bank never moves to a second folder.
    juce::File folder;

    // The ".preset" files of `folder` this bank was read from (those it skipped as unreadable
    // too) or last wrote, by name, each with the id it held then. A save sends only these to the
    // trash: a file another instance of the program added, or put in the place of one of them, is
    // someone else's preset and stays.
    std::map<juce::String, juce::Uuid> ownFiles;

    // Migrated preset files are rewritten only with writeBackMigrations (user banks).
    static PresetBank readFromFolder(const juce::File& bankFolder, bool writeBackMigrations);

    // The first preset named exactly so, or null.
    Preset* findPreset(const juce::String& presetName);
};

// A library of banks; on disk a ".library" folder with "manifest.xml" and one folder per bank.
struct PresetLibrary
{
    juce::String name;
    juce::String description;
    bool isFactory = false;
    juce::Array<PresetBank> banks;

    // As PresetBank::folder, for the library folder.
    juce::File folder;

    static PresetLibrary readFromFolder(const juce::File& libraryFolder, bool writeBackMigrations);

    juce::StringArray getBankNames() const;

    // The first bank named exactly so, or null.
    PresetBank* findBank(const juce::String& bankName);

    // Appends a copy; the pointer stays valid until `banks` changes.
    PresetBank* addBank(const PresetBank& bank);
};

// The in-memory mirror of the factory and user preset folders. Factory libraries are only read;
// user libraries are written back by saveUserLibraries. Message thread only.
class PresetStore
{
  public:
    juce::Array<PresetLibrary> libraries;
    juce::File userDir;
    juce::File factoryDir;

    // The navigation order the preset browser window last built; the store never touches it.
    juce::Array<PresetLocation> browseList;

    void initialise(const juce::File& factoryFolder, const juce::File& userFolder);

    // initialise() with the folders under the application-data folder; keeps the current folders
    // when that folder cannot be determined.
    void rescan();

    PresetLibrary* findLibrary(const juce::String& name);

    // The first user (not factory) library named exactly so, or null: the one saving under that
    // name writes into, also when a factory library of the same name comes first.
    PresetLibrary* findUserLibrary(const juce::String& name);

    // Makes sure the library "Factory" holds a bank "Default" with a preset "Init" (in memory).
    void ensureDefaults();

    // Writes every user library into the user folder. Names that give the same file name get
    // distinct files ("Pads (2).bank"); the files a bank read or wrote and holds no more go to the
    // trash, once every preset of that bank was written. It lands whole or not at all: when a step
    // fails every file is put back as it was, and so is memory. True when every step succeeded.
    bool saveUserLibraries();

    // saveUserLibraries after a change in memory to the libraries that `before` holds as they
    // were: when writing fails, memory goes back to `before`, so it holds what is on disk.
    bool saveChange(const juce::Array<PresetLibrary>& before);

    bool scanFactoryFolder(const juce::File& folder);
    bool scanUserFolder(const juce::File& folder);

  private:
    void scanFolder(const juce::File& folder, bool isFactory);
    bool writeUserLibraries(FileTransaction& change);
};
