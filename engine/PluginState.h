#pragma once

#include "engine/PresetData.h"
#include "engine/PresetLocation.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// What the plug-in state block carries: the name of the current preset and the whole patch, as
// the tree "MorvaneState" (the processor turns it into JUCE's binary XML block and back).
struct PluginState
{
    PresetLocation currentPreset;
    // Absent when a block read carries no "PRESET_DATA": the running patch then stays.
    std::optional<PresetData> patch;

    juce::ValueTree toValueTree() const;

    // Empty for a tree of any other type: such a block is ignored as a whole.
    static std::optional<PluginState> fromValueTree(const juce::ValueTree& tree);

    // "library|bank|preset". The names are lookup keys only, never file paths.
    static juce::String joinLocation(const PresetLocation& location);
    // Splits at the first two "|": missing parts are empty, a third "|" stays in the preset name;
    // an empty text gives the Init preset's location.
    static PresetLocation splitLocation(const juce::String& text);
};
