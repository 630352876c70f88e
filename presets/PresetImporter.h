#pragma once

#include "presets/FileTransaction.h"
#include "presets/PresetStore.h"

class UserPresetChange;

// Copies preset libraries, banks, presets and module presets that the user chose into the user's
// folders. The chosen files are only read, never moved or changed. Every name written goes
// through safe naming and every target is checked to lie inside the user folder (or the module
// preset folder); links inside an imported folder are followed only while they stay inside it.
// A re-import is an update: a preset replaces the presets of its name in the target bank, whose
// files go to the trash, and takes the first one's file. A preset of a new name gets a free file
// name, and one whose id another preset of its bank has gets a new id, so each stays itself at
// the next save. Libraries and banks merge into the user library or bank of the same name (one
// another instance made meanwhile included); those an import creates keep the description of the
// imported one. Each import lands whole or not at all: one that fails puts every file back as it
// was, and the result says what could not be put back. One refused because another instance kept
// changing the presets past the wait (busy) changes nothing. Message thread only.
class PresetImporter
{
  public:
    enum class Kind
    {
        library,
        bank,
        preset,
        modulePreset,
        none
    };

    // By extension: ".library", ".bank" and ".preset" as written, ".mpreset" in any letter case.
    static Kind kindOf(const juce::File& item);

    // Imports into the store's user folder.
    explicit PresetImporter(PresetStore& store);

    // A ".library" folder: its banks merge into the user library of its name.
    ChangeResult importLibrary(const juce::File& item);

    // A ".bank" folder: its presets merge into the bank of its name in the user library `library`
    // (created when missing).
    ChangeResult importBank(const juce::File& item, const juce::String& library);

    // One ".preset" file into the bank `bank` of the user library `library` (both created when
    // missing). A file that holds no preset fails.
    ChangeResult importPreset(const juce::File& item, const juce::String& library, const juce::String& bank);

    // One ".mpreset" file into the module preset folder of the module type it names, replacing
    // the module presets of its name and type there (their files go to the trash). A file chosen
    // from that folder itself changes nothing.
    ChangeResult importModulePreset(const juce::File& item);

    // The banks a preset can be imported into: those of the user library `library` in order, or
    // "Default" when it has none.
    juce::StringArray bankChoices(const juce::String& library);

  private:
    enum class Copy
    {
        copied,
        notAPreset,
        failed
    };

    // A preset file in the target bank.
    struct BankPreset
    {
        juce::File file;
        juce::String name;
        juce::Uuid uuid;
    };
    static juce::Array<BankPreset> presetsIn(const juce::File& bankFolder);

    bool mergeBank(const juce::File& source, const juce::File& sourceRoot, const juce::File& target,
                   UserPresetChange& change);
    // Copies the preset into the bank over those of its name, and keeps `bank` up to date.
    Copy copyPreset(const juce::File& source, const juce::File& bankFolder, juce::Array<BankPreset>& bank,
                    UserPresetChange& change);

    PresetStore& store;
};
