#include "targets/SettingsFileCheck.h"

#include "engine/BoundedReader.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
// A value that begins as a document must read as one within the bounds. JUCE's parser reads
// elements only from a '<' after any whitespace, and leaves other text at once.
bool isReadableValue(const juce::String& value)
{
    return !value.trimStart().startsWithChar('<') || parseBoundedXml(value) != nullptr;
}

bool isReadableSettings(const juce::File& settings)
{
    if (readBoundedXml(settings) == nullptr)
        return false;

    // The values as JUCE holds them once it has read the file.
    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    juce::PropertiesFile read(settings, options);
    for (const auto& value : read.getAllProperties().getAllValues())
        if (!isReadableValue(value))
            return false;
    return true;
}
} // namespace

bool moveAsideUnreadableSettings(const juce::File& settings)
{
    if (!settings.existsAsFile() || isReadableSettings(settings))
        return true;

    const auto aside =
        settings.getParentDirectory().getNonexistentChildFile(settings.getFileName(), ".unreadable", true);
    return settings.moveFileTo(aside);
}
