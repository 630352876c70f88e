#pragma once

#include <juce_core/juce_core.h>

// Library, bank and preset name of the current preset.
struct PresetLocation
{
    juce::String library;
    juce::String bank;
    juce::String preset;

    PresetLocation() { resetToInit(); }

    PresetLocation(juce::String libraryName, juce::String bankName, juce::String presetName)
        : library(std::move(libraryName)), bank(std::move(bankName)), preset(std::move(presetName))
    {
    }

    PresetLocation(const PresetLocation&) = default;
    PresetLocation& operator=(const PresetLocation&) = default;

    void resetToInit()
    {
        library = "User";
        bank = "Default";
        preset = "Init";
    }

    bool isEmpty() const { return library.isEmpty() && bank.isEmpty() && preset.isEmpty(); }

    bool operator==(const PresetLocation& other) const
    {
        return library == other.library && bank == other.bank && preset == other.preset;
    }
    bool operator!=(const PresetLocation& other) const { return !(*this == other); }
};
