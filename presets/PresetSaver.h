#pragma once

#include "engine/PresetLocation.h"
#include "presets/PresetTarget.h"

#include <optional>

// What the user asked to save: a name, the user library and bank (blank gives "User" and
// "Custom"), the metadata entered in the editor (none keeps an existing preset's), and the preset
// the user agreed to overwrite, as presetOverwrittenBy gave it (none when nothing was asked).
struct SaveRequest
{
    juce::String name;
    juce::String library;
    juce::String bank;
    std::optional<PresetMetadata> metadata;
    std::optional<PresetTarget> overwrite;
};

// Saving the current patch as a user preset, making user libraries and banks, and the library and
// bank lists the save dialog offers. Presets are only ever saved into user libraries: a factory
// library of the same name is passed over. Each action writes only the files it changes.
// Message thread only.
class PresetSaver
{
  public:
    explicit PresetSaver(PresetStore& store);

    // The user libraries in store order, each name once, with "User" in front when missing, then
    // the names in `offered` that are not among them.
    juce::StringArray libraryNames(const juce::StringArray& offered = {}) const;

    // "Custom" first, then the banks of the user library of that name and the names in `offered`
    // (without "Custom", each once), sorted ignoring case.
    juce::StringArray bankNames(const juce::String& library, const juce::StringArray& offered = {}) const;

    // The preset that saving `name` into that bank would overwrite, as the disk holds it now: one
    // of exactly that name, else one that would be written to the same file after safe naming.
    // Empty when none.
    std::optional<PresetTarget> presetOverwrittenBy(const juce::String& library, const juce::String& bank,
                                                    const juce::String& name);

    enum class Outcome
    {
        saved,
        nothingToSave,
        // The preset to overwrite went, or changed on disk since it was asked about: nothing was
        // written and the store was read again.
        presetGone,
        changedOnDisk,
        writeFailed,
        // Creating: the library or bank exists already, or the library is a factory one.
        exists,
        factoryLibrary,
        // Another instance was changing the presets for longer than the wait: nothing was written.
        busy
    };

    struct Result
    {
        Outcome outcome;
        // Where the preset now lies (its file included).
        PresetLocation location;
        juce::Array<MisplacedFile> notPutBack;
    };

    // Stores the patch under the request's name: over the preset the user agreed to overwrite,
    // else over the one of exactly that name, else as a new preset in a file of its own; the user
    // library and bank are made when missing. Only that preset's file is written (and, when its
    // name now leads to another file, the old one goes to the trash).
    Result save(const SaveRequest& request, const PresetData& patch);

    // Whether the library of that name is a factory one with no user library of the name beside
    // it: such a library takes no banks of its own.
    bool isFactoryOnly(const juce::String& library) const;

    // A new, empty user library; `exists` when any library has that name.
    Result createLibrary(const juce::String& name);

    // A new, empty bank in the user library of that name (made when missing); `exists` when that
    // library has the bank, `factoryLibrary` when the library of that name is a factory one.
    Result createBank(const juce::String& library, const juce::String& bank);

  private:
    PresetStore& store;
};
