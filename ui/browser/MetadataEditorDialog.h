#pragma once

#include "presets/PresetMetadata.h"
#include "ui/browser/DescriptorMultiSelectComponent.h"
#include "ui/browser/PresetDialog.h"

// The "Edit Metadata" dialog: name, author, description, category and descriptors of a preset.
// Results: 1 "Save", 0 "Cancel".
class MetadataEditorDialog : public PresetDialog
{
  public:
    // Shows the metadata's fields; its category is offered even when the word list lacks it.
    MetadataEditorDialog(const PresetMetadata& metadata, const juce::StringArray& categories,
                         const juce::StringArray& descriptors);
    ~MetadataEditorDialog() override;

    // Writes the fields into the metadata (trimmed; a blank name becomes "Untitled") and sets its
    // modification time to now; version, creation time and tags stay.
    void writeInto(PresetMetadata& metadata) const;

    // Several lines high, so a custom component: the window makes its own text fields one line high.
    juce::TextEditor description;
    DescriptorMultiSelectComponent descriptorList;
};
