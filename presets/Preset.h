#pragma once

#include "engine/PresetData.h"
#include "presets/PresetMetadata.h"

class FileTransaction;

// One preset: metadata, the patch and its unique id; stored as a ".preset" file ("PRESET").
struct Preset
{
    PresetMetadata metadata;
    PresetData data;
    juce::Uuid uuid;

    juce::ValueTree toValueTree() const;

    // Never fails: anything missing takes its default, and older versions are migrated.
    static Preset fromValueTree(const juce::ValueTree& tree);

    // Atomic: the file is replaced only by a completely written one.
    bool writeToFile(const juce::File& file) const;
    // As one step of a change of several files.
    bool writeToFile(const juce::File& file, FileTransaction& change) const;

    // Never fails: a missing or unreadable file gives a default preset. A migrated file is written
    // back in the current form only when writeBackMigration is set; factory files are read
    // without it, so they are never rewritten.
    static Preset readFromFile(const juce::File& file, bool writeBackMigration);

    // The id stored in a preset file, or the null id when the file holds none or cannot be read.
    static juce::Uuid readUuidFromFile(const juce::File& file);
};
