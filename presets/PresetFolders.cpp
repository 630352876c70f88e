/*
 * Derives the preset folders from the user's application-data folder without creating any of them.
 * An empty File means the location is unknown, and it passes through each derived folder as empty.
 */
#include "presets/PresetFolders.h"

#include "presets/ChangeJournal.h"
#include "presets/PresetRootLock.h"

juce::File presetsFolder()
{
    const auto appData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    if (appData == juce::File())
        return {};
    return appData.getChildFile("Morvane").getChildFile("Presets");
}

juce::File factoryPresetFolder()
{
    const auto root = presetsFolder();
    return root == juce::File() ? juce::File() : root.getChildFile("Factory");
}

juce::File userPresetFolder()
{
    const auto root = presetsFolder();
    return root == juce::File() ? juce::File() : root.getChildFile("User");
}

juce::File changeJournalFolder(const juce::File& presetsRoot)
{
    return presetsRoot == juce::File() ? juce::File() : presetsRoot.getChildFile(".journal");
}

juce::File entryInTheWay(const juce::File& presetsRoot)
{
    // The lock's place is checked first, so when both places are blocked the lock file is the one
    // reported.
    if (PresetRootLock::isBlockedAt(presetsRoot))
        return PresetRootLock::fileOf(presetsRoot);
    const auto journals = changeJournalFolder(presetsRoot);
    return journals != juce::File() && ChangeJournal::isBlockedAt(journals) ? journals : juce::File();
}
