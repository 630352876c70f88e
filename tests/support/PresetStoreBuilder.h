#pragma once

#include "engine/PresetLocation.h"
#include "presets/PresetManifest.h"
#include "presets/PresetStore.h"
#include "presets/SafeFileName.h"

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

// The folder's child of the first numbered name from `name` that is free, or `known` when given.
inline juce::File placeFor(const juce::File& folder, const juce::File& known, const juce::String& name,
                           const juce::String& extension)
{
    if (known != juce::File())
        return known;
    for (int n = 1;; ++n)
        if (const auto file = folder.getChildFile(numberedFileName(safeFileStem(name), n, extension)); !file.exists())
            return file;
}

// The preset's patch as a load reads it: from its file, or held for a preset that is not on disk.
// An empty patch when it cannot be read, which the caller's expectations then fail on.
inline PresetData patchOf(const Preset& p)
{
    return p.readPatch().value_or(PresetData());
}

// Writes what the store holds of user libraries in memory into its user folder, as the program lays
// them out, then reads the store again from disk: a fixture for tests that start from presets on
// disk (the program itself never writes a library whole).
inline bool writeUserLibraries(PresetStore& store)
{
    bool ok = store.userDir.createDirectory();
    for (const auto& library : store.libraries)
    {
        if (library.isFactory)
            continue;
        const auto libraryFolder = placeFor(store.userDir, library.folder, library.name, ".library");
        ok = libraryFolder.createDirectory() &&
             presetmanifest::writeManifest(libraryFolder,
                                           presetmanifest::forLibrary(library.name, library.description)) &&
             ok;
        for (const auto& bank : library.banks)
        {
            const auto bankFolder = placeFor(libraryFolder, bank.folder, bank.name, ".bank");
            ok = bankFolder.createDirectory() &&
                 presetmanifest::writeManifest(bankFolder, presetmanifest::forBank(bank.name, bank.description)) &&
                 ok;
            for (auto p : bank.presets)
            {
                p.data = patchOf(p);
                ok = p.writeToFile(placeFor(bankFolder, p.file, p.metadata.name, ".preset")) && ok;
            }
        }
    }
    store.reload();
    return ok;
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
// contents(), sorted.
inline juce::StringArray sortedContents(const PresetStore& store)
{
    auto all = contents(store);
    all.sort(false);
    return all;
}
} // namespace storebuilder
