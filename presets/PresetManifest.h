#pragma once

#include <juce_data_structures/juce_data_structures.h>

class FileTransaction;

// The "manifest.xml" of a library or bank folder, which names it.
namespace presetmanifest
{
inline const juce::String fileName{"manifest.xml"};
inline const juce::String libraryExtension{".library"};
inline const juce::String bankExtension{".bank"};
inline const juce::String presetExtension{".preset"};
inline const juce::String untitledLibrary{"Untitled Library"};
inline const juce::String untitledBank{"Untitled Bank"};

// The folder's manifest, whatever its root is called; invalid when missing or unreadable.
juce::ValueTree readManifest(const juce::File& folder);

// The name under which a library or bank folder is read: the manifest's "name" (defaultName when
// the manifest lacks it), or the folder's name without extension when there is no manifest or the
// name is empty.
juce::String nameOf(const juce::File& folder, const juce::ValueTree& manifest, const juce::String& defaultName);

// The manifest's "description"; empty when it has none.
juce::String descriptionOf(const juce::ValueTree& manifest);

// Writes the manifest into the folder (atomically, as a file of its own, for a library the
// program builds whole); false when it cannot be written.
bool writeManifest(const juce::File& folder, const juce::ValueTree& manifest);
// As one step of a change of several files.
bool writeManifest(const juce::File& folder, const juce::ValueTree& manifest, FileTransaction& change);

// A user library's or a bank's manifest naming and describing it.
juce::ValueTree forLibrary(const juce::String& name, const juce::String& description);
juce::ValueTree forBank(const juce::String& name, const juce::String& description);
} // namespace presetmanifest
