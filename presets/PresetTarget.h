#pragma once

#include "engine/PresetLocation.h"
#include "presets/PresetStore.h"

#include <optional>

// One preset the user chose, pinned by its library, bank and unique id, so that a later delete or
// metadata edit acts on it and never on another preset of the same name. Presets of one bank that
// share the id (a preset file copied by hand keeps the id of its original) are told apart by the
// name. Message thread only.
struct PresetTarget
{
    juce::String library;
    juce::String bank;
    juce::String name;
    juce::Uuid uuid;
    bool isFactory = false;

    // The preset a location loads: in store order, the first library of that name whose bank of
    // that name holds a preset of that name (later libraries and banks of the same names are
    // searched when an earlier one lacks it). Empty when there is none.
    static std::optional<PresetTarget> locate(PresetStore& store, const PresetLocation& location);

    // The first preset of that name in store order, whatever its library and bank.
    static std::optional<PresetTarget> firstNamed(PresetStore& store, const juce::String& name);

    // The preset itself while it still lies in its library and bank; null once it is gone.
    Preset* find(PresetStore& store) const;

    PresetLocation location() const { return {library, bank, name}; }

    enum class Outcome
    {
        done,
        factoryPreset,
        presetGone,
        nameTaken,
        writeFailed
    };

    // Removes the preset and writes the user libraries; its file goes to the trash. Both changes
    // below are undone in memory where writing them fails (PresetStore::saveChange).
    Outcome remove(PresetStore& store) const;

    // Gives the preset this metadata (its name becomes the metadata's) and writes the user
    // libraries. A name another preset of its bank has is refused (nameTaken) and nothing
    // changes: look-ups by name would find only one of the two.
    Outcome replaceMetadata(PresetStore& store, const PresetMetadata& metadata) const;
};
