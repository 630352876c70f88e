/*
 * Converts preset metadata to and from a "METADATA" value tree. Times are stored as ISO 8601 text,
 * and the descriptor and tag lists are stored as comma-joined text.
 */
#include "presets/PresetMetadata.h"

namespace
{
const juce::Identifier metadataType{"METADATA"};

juce::String joinList(const juce::StringArray& list)
{
    return list.joinIntoString(",");
}

// An empty text gives no entries rather than one empty entry; "a,b" gives {"a", "b"}.
juce::StringArray splitList(const juce::String& text)
{
    juce::StringArray list;
    if (text.isNotEmpty())
        list.addTokens(text, ",", "");
    return list;
}

// Missing or empty text gives juce::Time(), time 0, which PresetSaver treats as an unset date.
juce::Time timeFromText(const juce::String& text)
{
    return text.isEmpty() ? juce::Time() : juce::Time::fromISO8601(text);
}
} // namespace

// The version comes from the field's initialiser, currentVersion.
PresetMetadata::PresetMetadata() : dateCreated(juce::Time::getCurrentTime()), dateModified(juce::Time::getCurrentTime())
{
}

juce::ValueTree PresetMetadata::toValueTree() const
{
    juce::ValueTree tree(metadataType);
    tree.setProperty("name", name, nullptr);
    tree.setProperty("author", author, nullptr);
    // The argument true asks for the divider characters in the ISO 8601 text.
    tree.setProperty("dateCreated", dateCreated.toISO8601(true), nullptr);
    tree.setProperty("dateModified", dateModified.toISO8601(true), nullptr);
    tree.setProperty("version", version, nullptr);
    tree.setProperty("category", category, nullptr);
    tree.setProperty("description", description, nullptr);
    tree.setProperty("descriptors", joinList(descriptors), nullptr);
    tree.setProperty("tags", joinList(tags), nullptr);
    return tree;
}

PresetMetadata PresetMetadata::fromValueTree(const juce::ValueTree& metadata)
{
    const auto text = [&metadata](const char* key, const char* fallback)
    { return metadata.getProperty(key, juce::String(fallback)).toString(); };

    PresetMetadata m;
    // A file without a version reads as "1.0.3", the oldest format, so migratePreset runs every
    // step on it.
    m.name = text("name", "Untitled");
    m.author = text("author", "");
    m.dateCreated = timeFromText(text("dateCreated", ""));
    m.dateModified = timeFromText(text("dateModified", ""));
    m.version = text("version", "1.0.3");
    m.category = text("category", "");
    m.description = text("description", "");
    m.descriptors = splitList(text("descriptors", ""));
    m.tags = splitList(text("tags", ""));
    return m;
}
