#pragma once

#include "engine/PresetLocation.h"
#include "presets/PresetStore.h"

// What the preset browser window lists: the presets of the chosen library, banks, categories and
// descriptors. Plain data, no components. Message thread only.
struct PresetFilter
{
    juce::String library;          // empty: every library
    juce::StringArray banks;       // empty: no restriction; several widen the result
    juce::StringArray categories;  // empty: no restriction; several widen the result
    juce::StringArray descriptors; // empty: no restriction; several narrow the result

    // One "Init" row first (the last passing preset named "Init", else User/Default/Init), then
    // every other passing preset sorted by name, library and bank, ignoring case.
    juce::Array<PresetLocation> buildList(const PresetStore& store) const;

    bool passes(const PresetMetadata& metadata) const;

    // The banks offered for a library choice: of every library, each name once, when `library`
    // is empty; else those of the first library of that name, in order.
    static juce::StringArray bankNames(PresetStore& store, const juce::String& library);
};

// Column `column` (0..2) of the list laid out row by row across three columns: entries column,
// column + 3, ..., filled up with empty locations to (size + 2) / 3 rows.
juce::Array<PresetLocation> columnEntries(const juce::Array<PresetLocation>& list, int column);
