#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// The category and descriptor words offered for preset metadata, loaded from the installed word
// lists. One instance per process; every processor loads it again, possibly from another thread,
// so the lists are swapped in and read out under a lock.
class PresetOptions
{
  public:
    static PresetOptions& getInstance();

    // Empties both lists, then fills them from "categories.json" and "descriptors.json" in
    // resourcesDir when that folder exists. Missing or malformed files leave a list empty.
    void load(const juce::File& resourcesDir);

    juce::StringArray getCategories() const;
    juce::StringArray getDescriptors() const;

  private:
    PresetOptions() = default;

    mutable std::mutex lock;
    juce::StringArray categories;
    juce::StringArray descriptors;
};

// Fills out with the elements (as text) of the JSON array under key in the object of file; false,
// with out unchanged, when the file is missing, empty, not JSON, not an object or lacks the array.
bool readJsonStringArray(const juce::File& file, const juce::String& key, juce::StringArray& out);
