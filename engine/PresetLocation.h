#pragma once

#include <juce_core/juce_core.h>

// Library, bank and preset name of the current preset.
struct PresetLocation
{
    juce::String library;
    juce::String bank;
    juce::String preset;
    // The file the preset was read from, when known (never saved in the state): presets of one
    // bank may share a name (a preset file copied by hand), and the file tells them apart.
    // Locations compare by their names alone.
    juce::File file;

    PresetLocation() { resetToInit(); }

    PresetLocation(juce::String libraryName, juce::String bankName, juce::String presetName,
                   juce::File presetFile = {})
        : library(std::move(libraryName)), bank(std::move(bankName)), preset(std::move(presetName)),
          file(std::move(presetFile))
    {
    }

    PresetLocation(const PresetLocation&) = default;
    PresetLocation& operator=(const PresetLocation&) = default;
    PresetLocation(PresetLocation&&) noexcept = default;
    PresetLocation& operator=(PresetLocation&&) noexcept = default;

    void resetToInit()
    {
        library = "User";
        bank = "Default";
        preset = "Init";
        file = juce::File();
    }

    bool isEmpty() const { return library.isEmpty() && bank.isEmpty() && preset.isEmpty(); }

    bool operator==(const PresetLocation& other) const
    {
        return library == other.library && bank == other.bank && preset == other.preset;
    }
    bool operator!=(const PresetLocation& other) const { return !(*this == other); }
};
