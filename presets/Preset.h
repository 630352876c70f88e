#pragma once

#include "engine/PresetData.h"
#include "presets/FileStamp.h"
#include "presets/PresetMetadata.h"

#include <optional>

class FileTransaction;

// One preset: metadata, the patch and its unique id; stored as a ".preset" file ("PRESET").
struct Preset
{
    PresetMetadata metadata;
    // Empty in a preset read from its file's head: the patch is then read when it is used
    // (readPatch).
    PresetData data;
    juce::Uuid uuid;

    // The file this preset was read from or last written to, and how that file looked then; empty
    // for a preset that is not on disk. A preset is acted on through this file, never through a
    // path rebuilt from its name, and only while the file still looks so.
    juce::File file;
    FileStamp stamp;

    juce::ValueTree toValueTree() const;

    // Never fails: anything missing takes its default, and older versions are migrated.
    static Preset fromValueTree(const juce::ValueTree& tree);

    // Atomic: the file is replaced only by a completely written one.
    bool writeToFile(const juce::File& target) const;
    // As one step of a change of several files; `written`, when given, gets the stamp of the bytes
    // written.
    bool writeToFile(const juce::File& target, FileTransaction& change, FileStamp* written = nullptr) const;

    // Never fails: a missing or unreadable file gives a default preset; `file` and `stamp` tell
    // what was read. A migrated file is written back in the current form, as a change recorded in
    // `writeBackJournal`, only when that is given, and not while another instance holds the preset
    // root's lock (a later read does it); factory files are read without it, so they are never
    // rewritten.
    static Preset readFromFile(const juce::File& file, const juce::File& writeBackJournal = {});

    // As readFromFile, from the head of the file alone (its id and metadata, as far as the bounded
    // reader's head read goes): what a list of presets needs, without the patch. A file whose
    // version needs migrating is read whole, to be written back; its patch is dropped all the same.
    static Preset readHeadFromFile(const juce::File& file, const juce::File& writeBackJournal = {});

    // The patch: read from the file in full (and migrated), or, for a preset that is not on disk
    // (the built-in "Init"), the one held. None when the file no longer reads as a preset: gone,
    // damaged, cut short or too large.
    std::optional<PresetData> readPatch() const;

    // The id stored in a preset file, or the null id when the file holds none or cannot be read.
    static juce::Uuid readUuidFromFile(const juce::File& file);
};
