#pragma once

#include "engine/PresetLocation.h"
#include "presets/FileTransaction.h"
#include "presets/PresetStore.h"

#include <optional>

// One preset the user chose, pinned by the file it was read from and how that file looked then,
// so that a later delete, edit or overwrite acts on exactly that preset and never on another one
// of the same name or id. When the file changed or went since (another instance of the program
// saved, renamed or deleted the preset), the action is refused and the store is read again.
// Message thread only.
struct PresetTarget
{
    juce::String library;
    juce::String bank;
    juce::String name;
    juce::Uuid uuid;
    bool isFactory = false;
    // Empty for a preset that is not on disk (the built-in "Init").
    juce::File file;
    FileStamp stamp;

    static PresetTarget of(const PresetLibrary& library, const PresetBank& bank, const Preset& preset);

    // The preset a location loads: the one read from the location's file when it still lies
    // there under that library, bank and name; else, in store order, the first library of that
    // name whose bank of that name holds a preset of that name (later libraries and banks of the
    // same names are searched when an earlier one lacks it). Empty when there is none.
    static std::optional<PresetTarget> locate(PresetStore& store, const PresetLocation& location);

    // The first preset of that name in store order, whatever its library and bank.
    static std::optional<PresetTarget> firstNamed(PresetStore& store, const juce::String& name);

    // The preset itself while it is still held in its library and bank; null once it is gone.
    Preset* find(PresetStore& store) const;

    PresetLocation location() const { return {library, bank, name, file}; }

    enum class Outcome
    {
        done,
        factoryPreset,
        presetGone,
        changedOnDisk,
        nameTaken,
        // The preset's file no longer reads in full (its patch is damaged): nothing was written.
        unreadable,
        writeFailed,
        // Another instance was changing the presets for longer than the wait: nothing was done.
        busy
    };

    struct Result
    {
        Outcome outcome;
        // Where the preset now lies (done).
        juce::File file;
        // writeFailed: what undoing the change could not put back.
        juce::Array<MisplacedFile> notPutBack;
    };

    // Whether the preset can still be acted on: presetGone when its file went, changedOnDisk when
    // it is no longer as it was chosen. Either reads the store again (PresetStore::reload).
    Outcome check(PresetStore& store) const;

    // Sends the preset's file to the trash.
    Result remove(PresetStore& store) const;

    // Gives the preset this metadata (its name becomes the metadata's) and writes its file only,
    // with the patch read from it. A name another preset of its bank has is refused (nameTaken)
    // and nothing changes: look-ups by name would find only one of the two.
    Result replaceMetadata(PresetStore& store, const PresetMetadata& metadata) const;
};
