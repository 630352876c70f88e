#pragma once

#include "engine/PresetLocation.h"
#include "presets/PresetStore.h"

// The order in which the preset bar steps through presets. Message thread only.
namespace presetnavigation
{
// Sorts by preset name, then library, then bank, each ignoring case; equal entries keep their
// order.
void sortLocations(juce::Array<PresetLocation>& locations);

// Every preset of the store, sorted.
juce::Array<PresetLocation> buildList(const PresetStore& store);

// The position of `current` in the list: the entry of its names read from its file, else the
// first entry of its names; -1 when there is none.
int indexOf(const juce::Array<PresetLocation>& list, const PresetLocation& current);

// The entry to load for a step forward from `current`: the one after its first occurrence, the
// first entry from the last one or from a location not in the list; -1 for an empty list.
int nextIndex(const juce::Array<PresetLocation>& list, const PresetLocation& current);

// The step back: the entry before, the last entry from the first one or from a location not in
// the list; -1 for an empty list.
int previousIndex(const juce::Array<PresetLocation>& list, const PresetLocation& current);
} // namespace presetnavigation
