#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Descriptive data of one preset. The version names the preset file format.
struct PresetMetadata
{
    static constexpr const char* currentVersion = "1.0.5";

    juce::String name;
    juce::String author;
    juce::Time dateCreated;
    juce::Time dateModified;
    juce::String version{currentVersion};
    juce::String category;
    juce::StringArray descriptors;
    juce::String description;
    juce::StringArray tags;

    // Empty texts and lists, both times now, the current version.
    PresetMetadata();

    juce::ValueTree toValueTree() const;

    // Every absent property takes the default of a stored preset (name "Untitled", version
    // "1.0.3", times 0), which differs from a new preset's.
    static PresetMetadata fromValueTree(const juce::ValueTree& metadata);
};
