/*
 * Reads, writes and builds the manifest that names and describes a library or bank folder. It
 * lives at fileName inside the folder, and writes go either straight to disk or through a
 * FileTransaction.
 */
#include "presets/PresetManifest.h"

#include "engine/BoundedReader.h"
#include "engine/CheckedFileWriter.h"
#include "presets/FileTransaction.h"
#include "presets/SafeFileName.h"

namespace presetmanifest
{
juce::ValueTree readManifest(const juce::File& folder)
{
    const auto file = folder.getChildFile(fileName);
    if (!file.existsAsFile())
        return {};
    const auto xml = readBoundedXml(file);
    // An unreadable manifest gives an invalid tree, which nameOf and descriptionOf treat like a
    // missing one.
    return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
}

juce::String nameOf(const juce::File& folder, const juce::ValueTree& manifest, const juce::String& defaultName)
{
    // A manifest without "name" gives defaultName; an empty name or no manifest falls back to the
    // folder's name, so "Pads.bank" without a manifest is "Pads".
    auto name = manifest.isValid() ? manifest.getProperty("name", defaultName).toString() : juce::String();
    return name.isNotEmpty() ? name : folder.getFileNameWithoutExtension();
}

juce::String descriptionOf(const juce::ValueTree& manifest)
{
    return manifest.getProperty("description").toString();
}

bool writeManifest(const juce::File& folder, const juce::ValueTree& manifest)
{
    const auto file = folder.getChildFile(fileName);
    const auto xml = manifest.createXml();
    // The file must resolve to a direct child of the folder before anything is written.
    return isDirectChildOf(file, folder) && xml != nullptr && writeXmlChecked(file, *xml);
}

bool writeManifest(const juce::File& folder, const juce::ValueTree& manifest, FileTransaction& change)
{
    const auto file = folder.getChildFile(fileName);
    const auto xml = manifest.createXml();
    return isDirectChildOf(file, folder) && xml != nullptr && change.writeXml(file, *xml);
}

juce::ValueTree forLibrary(const juce::String& name, const juce::String& description)
{
    juce::ValueTree manifest("LIBRARY_MANIFEST");
    manifest.setProperty("name", name, nullptr);
    manifest.setProperty("description", description, nullptr);
    // Library manifests built here mark a user library, never a factory one.
    manifest.setProperty("isFactory", false, nullptr);
    return manifest;
}

juce::ValueTree forBank(const juce::String& name, const juce::String& description)
{
    juce::ValueTree manifest("BANK_MANIFEST");
    manifest.setProperty("name", name, nullptr);
    manifest.setProperty("description", description, nullptr);
    return manifest;
}
} // namespace presetmanifest
