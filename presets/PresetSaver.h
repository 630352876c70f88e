#pragma once

#include "engine/PresetLocation.h"
#include "presets/PresetStore.h"

#include <optional>

// What the user asked to save: a name, the user library and bank (blank gives "User" and
// "Custom"), the metadata entered in the editor (none keeps an existing preset's), and the id of
// the preset the user agreed to overwrite, the one presetOverwrittenBy gave (null when none).
struct SaveRequest
{
    juce::String name;
    juce::String library;
    juce::String bank;
    std::optional<PresetMetadata> metadata;
    juce::Uuid overwrite = juce::Uuid::null();
};

// Saving the current patch as a user preset, and the library and bank lists the save dialog
// offers. Presets are only ever saved into user libraries: a factory library of the same name is
// passed over. Message thread only.
class PresetSaver
{
  public:
    explicit PresetSaver(PresetStore& store);

    // The user libraries in store order, each name once, with "User" in front when missing.
    juce::StringArray libraryNames() const;

    // "Custom" first, then the banks of the user library of that name (without "Custom"),
    // sorted ignoring case.
    juce::StringArray bankNames(const juce::String& library) const;

    // The preset that saving `name` into that bank would overwrite: one of exactly that name,
    // else one that would be written to the same file after safe naming. Null when none.
    const Preset* presetOverwrittenBy(const juce::String& library, const juce::String& bank,
                                      const juce::String& name) const;

    // A new, empty user library in memory; false when any library has that name or it is empty.
    bool addLibrary(const juce::String& name);

    // A new, empty bank in memory, in the user library of that name (created when missing);
    // false when the name is empty or the bank exists.
    bool addBank(const juce::String& library, const juce::String& bank);

    enum class Outcome
    {
        saved,
        nothingToSave,
        writeFailed
    };

    struct Result
    {
        Outcome outcome;
        PresetLocation location;
    };

    // Stores the patch under the request's name: over the preset the user agreed to overwrite while
    // the name still leads to it, else over the one of exactly that name, else as a new preset at
    // the end of the bank; then
    // writes the user libraries. The location is where the preset now lies. When writing fails the
    // bank's presets stay as they are on disk (PresetStore::saveChange).
    Result save(const SaveRequest& request, const PresetData& patch);

  private:
    PresetLibrary& userLibrary(const juce::String& name);
    static Preset* presetOverwrittenBy(PresetBank& bank, const juce::String& name);

    PresetStore& store;
};
