#include "targets/SettingsFileCheck.h"

#include "engine/BoundedReader.h"

juce::File moveAsideUnreadableSettings(const juce::File& settings)
{
    if (!settings.existsAsFile() || readBoundedXml(settings) != nullptr)
        return {};

    const auto aside =
        settings.getParentDirectory().getNonexistentChildFile(settings.getFileName(), ".unreadable", true);
    return settings.moveFileTo(aside) ? aside : juce::File();
}
