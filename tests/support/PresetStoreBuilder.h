#pragma once

#include "presets/PresetStore.h"

#include <initializer_list>

// Fills a preset store in memory: libraries of banks of presets named as given.
namespace storebuilder
{
inline Preset preset(const juce::String& name, const juce::String& category = {},
                     const juce::StringArray& descriptors = {})
{
    Preset p;
    p.metadata.name = name;
    p.metadata.category = category;
    p.metadata.descriptors = descriptors;
    return p;
}

inline PresetLibrary& addLibrary(PresetStore& store, const juce::String& name, bool isFactory = false)
{
    PresetLibrary library;
    library.name = name;
    library.isFactory = isFactory;
    store.libraries.add(std::move(library));
    return store.libraries.getReference(store.libraries.size() - 1);
}

inline PresetBank& addBank(PresetLibrary& library, const juce::String& name,
                           std::initializer_list<const char*> presetNames = {})
{
    PresetBank bank;
    bank.name = name;
    for (const auto* n : presetNames)
        bank.presets.add(preset(n));
    return *library.addBank(bank);
}

// "library|bank|preset" of each location, in order.
inline juce::StringArray names(const juce::Array<PresetLocation>& list)
{
    juce::StringArray out;
    for (const auto& l : list)
        out.add(l.library + "|" + l.bank + "|" + l.preset);
    return out;
}

// "library|bank|preset" of every preset, in store order.
inline juce::StringArray contents(const PresetStore& store)
{
    juce::StringArray all;
    for (const auto& library : store.libraries)
        for (const auto& bank : library.banks)
            for (const auto& p : bank.presets)
                all.add(library.name + "|" + bank.name + "|" + p.metadata.name);
    return all;
}
} // namespace storebuilder
