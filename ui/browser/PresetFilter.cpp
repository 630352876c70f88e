/*
 * Turns the preset store into the browser's list. passes tests one preset's metadata, buildList
 * walks libraries, banks and presets in store order applying the library and bank filters and then
 * passes, and columnEntries splits the finished list into three columns read row by row.
 */
#include "ui/browser/PresetFilter.h"

#include "presets/PresetNavigation.h"

namespace
{
// Compared exactly, so only a preset named "Init" in that case goes to the first row.
const juce::String initName{"Init"};
}

bool PresetFilter::passes(const PresetMetadata& metadata) const
{
    // A category must equal one of the chosen ones exactly; descriptors are matched ignoring case,
    // so the filter "Warm" passes a preset with "warm" and "bright".
    if (!categories.isEmpty() && !categories.contains(metadata.category))
        return false;
    for (const auto& descriptor : descriptors)
        if (!metadata.descriptors.contains(descriptor, true))
            return false;
    return true;
}

juce::Array<PresetLocation> PresetFilter::buildList(const PresetStore& store) const
{
    PresetLocation initRow;
    juce::Array<PresetLocation> list;
    for (const auto& lib : store.libraries)
    {
        if (library.isNotEmpty() && lib.name != library)
            continue;
        for (const auto& bank : lib.banks)
        {
            if (!banks.isEmpty() && !banks.contains(bank.name))
                continue;
            for (const auto& preset : bank.presets)
            {
                if (!passes(preset.metadata))
                    continue;
                const PresetLocation location(lib.name, bank.name, preset.metadata.name, preset.file);
                // A later "Init" overwrites an earlier one, so the last in store order is kept.
                if (location.preset == initName)
                    initRow = location;
                else
                    list.add(location);
            }
        }
    }
    presetnavigation::sortLocations(list);
    // Inserted after sorting, so the Init row is always at index 0.
    list.insert(0, initRow);
    return list;
}

juce::StringArray PresetFilter::bankNames(PresetStore& store, const juce::String& library)
{
    if (library.isNotEmpty())
    {
        auto* found = store.findLibrary(library);
        return found != nullptr ? found->getBankNames() : juce::StringArray();
    }
    juce::StringArray names;
    // Duplicates are found with a case-sensitive comparison, and names keep the order they are
    // first met in.
    for (const auto& lib : store.libraries)
        for (const auto& bank : lib.banks)
            if (!names.contains(bank.name))
                names.add(bank.name);
    return names;
}

juce::Array<PresetLocation> columnEntries(const juce::Array<PresetLocation>& list, int column)
{
    // Rows round up: 7 entries give 3 rows; column 0 gets 0, 3, 6, column 1 gets 1, 4 and a blank,
    // column 2 gets 2, 5 and a blank; an empty list gives no rows.
    const int rows = (list.size() + 2) / 3;
    juce::Array<PresetLocation> entries;
    for (int row = 0; row < rows; ++row)
    {
        const int index = row * 3 + column;
        entries.add(index < list.size() ? list[index] : PresetLocation("", "", ""));
    }
    return entries;
}
