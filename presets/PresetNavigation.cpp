/*
 * Flattens the store into one sorted list of preset locations, finds the current preset in it, and
 * steps forward or back with wrap-around at either end.
 */
#include "presets/PresetNavigation.h"

#include <algorithm>

namespace presetnavigation
{
void sortLocations(juce::Array<PresetLocation>& locations)
{
    // A stable sort keeps store order for entries whose three names are equal ignoring case.
    std::stable_sort(locations.begin(), locations.end(),
                     [](const PresetLocation& a, const PresetLocation& b)
                     {
                         if (const int c = a.preset.compareIgnoreCase(b.preset); c != 0)
                             return c < 0;
                         if (const int c = a.library.compareIgnoreCase(b.library); c != 0)
                             return c < 0;
                         return a.bank.compareIgnoreCase(b.bank) < 0;
                     });
}

juce::Array<PresetLocation> buildList(const PresetStore& store)
{
    juce::Array<PresetLocation> list;
    for (const auto& library : store.libraries)
        for (const auto& bank : library.banks)
            for (const auto& preset : bank.presets)
                list.add({library.name, bank.name, preset.metadata.name, preset.file});
    sortLocations(list);
    return list;
}

// Entries that PresetLocation's comparison finds unequal are skipped. Among matches, one with the
// same file returns at once; otherwise the first match is kept.
int indexOf(const juce::Array<PresetLocation>& list, const PresetLocation& current)
{
    int named = -1;
    for (int i = 0; i < list.size(); ++i)
    {
        if (list.getReference(i) != current)
            continue;
        if (list.getReference(i).file == current.file)
            return i;
        if (named < 0)
            named = i;
    }
    return named;
}

int nextIndex(const juce::Array<PresetLocation>& list, const PresetLocation& current)
{
    if (list.isEmpty())
        return -1;
    int i = indexOf(list, current);
    // With three entries, index 2 wraps to 0, index 0 gives 1, and a location not found gives 0.
    if (i < 0 || i == list.size() - 1)
        i = -1;
    return i + 1;
}

int previousIndex(const juce::Array<PresetLocation>& list, const PresetLocation& current)
{
    if (list.isEmpty())
        return -1;
    int i = indexOf(list, current);
    // With three entries, index 0 wraps to 2, and a location not found also gives 2.
    if (i <= 0)
        i = list.size();
    return i - 1;
}
} // namespace presetnavigation
