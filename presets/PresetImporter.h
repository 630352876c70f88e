#pragma once

#include "presets/PresetStore.h"

class FileTransaction;

// Copies preset libraries, banks, presets and module presets that the user chose into the user's
// folders. The chosen files are only read, never moved or changed. Every name written goes
// through safe naming and every target is checked to lie inside the user folder (or the module
// preset folder); links inside an imported folder are followed only while they stay inside it.
// A re-import is an update: a preset replaces the presets of its name in the target bank, whose
// files go to the trash, and takes the first one's file. A preset of a new name gets a free file
// name, and one whose id another preset of its bank has gets a new id, so each stays itself at
// the next save. Libraries and banks merge into the user library or bank of the same name; those
// an import creates keep the description of the imported one. Each import lands whole or not at
// all: one that fails puts every file back as it was. The caller reloads the store afterwards.
// Message thread only.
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
    bool importLibrary(const juce::File& item);

    // A ".bank" folder: its presets merge into the bank of its name in the user library `library`
    // (created when missing).
    bool importBank(const juce::File& item, const juce::String& library);

    // One ".preset" file into the bank `bank` of the user library `library` (both created when
    // missing). A file that holds no preset fails.
    bool importPreset(const juce::File& item, const juce::String& library, const juce::String& bank);

    // One ".mpreset" file into the module preset folder of the module type it names, replacing
    // the module presets of its name and type there (their files go to the trash). A file chosen
    // from that folder itself changes nothing.
    bool importModulePreset(const juce::File& item);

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

    // The folders are made when missing, with a manifest of the name and description.
    juce::File userLibraryFolder(const juce::String& name, const juce::String& description, FileTransaction& change);
    juce::File userBankFolder(const juce::String& library, const juce::File& libraryFolder, const juce::String& name,
                              const juce::String& description, FileTransaction& change);
    bool mergeBank(const juce::File& source, const juce::File& sourceRoot, const juce::File& target,
                   FileTransaction& change);
    // Copies the preset into the bank over those of its name, and keeps `bank` up to date.
    Copy copyPreset(const juce::File& source, const juce::File& bankFolder, juce::Array<BankPreset>& bank,
                    FileTransaction& change);

    PresetStore& store;
};

// The path with every link resolved; the path as given when it does not exist.
juce::File resolvedFile(const juce::File& file);

// True when the target (or, while it does not exist, its nearest existing folder) lies inside
// root once links are resolved.
bool staysInside(const juce::File& target, const juce::File& root);
