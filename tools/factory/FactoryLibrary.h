#pragma once

#include "presets/Preset.h"

#include <vector>

// The factory library that ships with the program, built from code: every preset is a real patch
// made of modules from the module factory, with their Parameters set and their connections made,
// captured as the engine captures a running patch.
struct FactoryBank
{
    juce::String name;
    juce::String description;
    std::vector<Preset> presets;
};

struct FactoryLibrary
{
    // Raise it whenever a preset changes, so installed copies of an older library are replaced.
    static constexpr int version = 1;

    static const char* const name;
    static const char* const description;
    static const char* const author;

    // Every bank with its presets, in display order; the same result on every call (fixed ids
    // and dates), so the generated files only change when a sound does.
    static std::vector<FactoryBank> build();

    // Writes the library (manifest, bank folders and preset files) into a new folder `library`,
    // which must not exist yet. True when every file was written.
    static bool write(const std::vector<FactoryBank>& banks, const juce::File& library);
};
