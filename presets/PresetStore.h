#pragma once

#include "presets/FileTransaction.h"
#include "presets/Preset.h"

#include <map>
#include <memory>

// A bank of presets; on disk a ".bank" folder with "manifest.xml" and one ".preset" file each.
struct PresetBank
{
    juce::String name;
    juce::String description;
    juce::Array<Preset> presets;

    // The folder this bank was read from; empty for a bank that is not on disk.
    juce::File folder;
    // How its manifest looked when it was read.
    FileStamp manifestStamp;
    // The ".preset" files of the folder that hold no preset to list (unreadable, or without a name
    // or an id), by path, as they looked when read: they are read again only once they change.
    std::map<juce::String, FileStamp> unlisted;

    // Brings the bank up to date with its folder: the manifest and every preset file that changed,
    // appeared or vanished since they were read are read again, or dropped; the others are not
    // read. Presets keep their places; those of new files come last, in folder order.
    void refresh(const juce::File& writeBackJournal);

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

    // As for PresetBank, for the library folder.
    juce::File folder;
    FileStamp manifestStamp;

    static PresetLibrary readFromFolder(const juce::File& libraryFolder, const juce::File& writeBackJournal);

    // As PresetBank::refresh: banks of folders that appeared are read, those whose folder vanished
    // go, and the others are refreshed.
    void refresh(const juce::File& writeBackJournal);

    juce::StringArray getBankNames() const;

    // The first bank named exactly so, or null.
    PresetBank* findBank(const juce::String& bankName);

    // Appends a copy; the pointer stays valid until `banks` changes.
    PresetBank* addBank(const PresetBank& bank);
};

// The in-memory mirror of the factory and user preset folders. Factory libraries are only read.
// It holds what a list of presets needs: each preset's id and metadata, read from the head of its
// file; a preset's patch is read from its file when it is used (Preset::readPatch).
// The disk is the truth: other instances of the program (tracks of a song, the standalone beside
// the plug-in) change the same folders, so memory is brought up to date before and after every
// change (UserPresetChange), which writes only what it changes. Message thread only.
class PresetStore
{
  public:
    juce::Array<PresetLibrary> libraries;
    juce::File userDir;
    juce::File factoryDir;

    // The store of these folders that every instance of the process shares: the first to ask has
    // it made and read (initialise); each later one gets it as it is, and it is brought up to date
    // with the disk where it is next used, on the message thread (the arrows, the browser and every
    // change look at the files first). It goes with its last holder. Instances may be built on any
    // thread (a second one waits while the first reads); apart from that first read, the store
    // itself is used on the message thread only.
    static std::shared_ptr<PresetStore> shared(const juce::File& factoryFolder, const juce::File& userFolder);

    // A start: settles the changes that instances which crashed left half-done, as far as the
    // preset root's lock can be had at once (another instance mid-change is not waited for; what
    // is left is settled at the next change or reload), then reads both folders.
    void initialise(const juce::File& factoryFolder, const juce::File& userFolder);

    // Settles the changes that instances which crashed left half-done (FileTransaction::recover),
    // keeping what they could not put back for takeRecoveryNotices().
    void settleAbandonedChanges(PresetRootLock::Wait wait = PresetRootLock::Wait::bounded);

    // The files that settling abandoned changes could not put back since last asked, each told
    // once: where they lie instead. Kept for the process, so what a store whose instances all
    // closed never showed is told by the next store of the same folders; dropped once it lies
    // there no more (a later settling put it back).
    juce::Array<MisplacedFile> takeRecoveryNotices();

    // initialise() with the folders under the application-data folder; keeps the current folders
    // when that folder cannot be determined.
    void rescan();

    // Everything read again from the folders it holds, after settling abandoned changes (waiting
    // for the lock as a change does).
    void reload();

    // Brings the user libraries up to date with the user folder, reading only what changed,
    // appeared or vanished there since it was read (PresetLibrary::refresh).
    void refresh();

    PresetLibrary* findLibrary(const juce::String& name);

    // The first user (not factory) library named exactly so, or null: the one saving under that
    // name writes into, also when a factory library of the same name comes first.
    PresetLibrary* findUserLibrary(const juce::String& name);

    // Makes sure the library "Factory" holds a bank "Default" with a preset "Init" (in memory).
    void ensureDefaults();

    // The preset root: the folder of the user folder, whose lock every change takes.
    juce::File rootFolder() const;
    // Where changes to the user folder keep their journal: beside the user folder.
    juce::File journalFolder() const;

    bool scanFactoryFolder(const juce::File& folder);
    bool scanUserFolder(const juce::File& folder);

  private:
    void read(const juce::File& factoryFolder, const juce::File& userFolder, PresetRootLock::Wait settleWait);
    void scanFolder(const juce::File& folder, bool isFactory);
};
