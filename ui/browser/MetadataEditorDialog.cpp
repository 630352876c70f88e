#include "ui/browser/MetadataEditorDialog.h"

#include "engine/ColourHex.h"

MetadataEditorDialog::MetadataEditorDialog(const PresetMetadata& metadata, const juce::StringArray& categories,
                                           const juce::StringArray& descriptors)
    : PresetDialog("Edit Metadata", "Set preset metadata", juce::MessageBoxIconType::NoIcon),
      descriptorList(descriptors, metadata.descriptors)
{
    addStyledTextEditor("presetName", metadata.name, "Preset Name");
    addStyledTextEditor("author", metadata.author, "Author");
    auto& description = addStyledTextEditor("description", metadata.description, "Description");
    description.setMultiLine(true, true);
    description.setReturnKeyStartsNewLine(true);

    auto categoryList = categories;
    if (metadata.category.isNotEmpty() && !categoryList.contains(metadata.category))
        categoryList.add(metadata.category);
    addComboBox("category", categoryList, "Category");
    auto& category = *getComboBoxComponent("category");
    category.setColour(juce::ComboBox::backgroundColourId, colourFromHex("#1a1a1a"));
    category.setColour(juce::ComboBox::textColourId, colourFromHex("#ffffff"));
    category.setColour(juce::ComboBox::outlineColourId, colourFromHex("#00d979"));
    category.setTextWhenNothingSelected("Select category");
    category.setSelectedId(metadata.category.isEmpty() ? 0 : categoryList.indexOf(metadata.category) + 1,
                           juce::dontSendNotification);

    descriptorList.setSize(360, 150);
    addCustomComponent(&descriptorList);

    addButton("Save", 1, juce::KeyPress(juce::KeyPress::returnKey));
    addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    shrinkAlertButtons(this);
}

MetadataEditorDialog::~MetadataEditorDialog() = default;

void MetadataEditorDialog::writeInto(PresetMetadata& metadata) const
{
    metadata.author = getTextEditorContents("author").trim();
    metadata.category = getComboBoxComponent("category")->getText().trim();
    const auto name = getTextEditorContents("presetName").trim();
    metadata.name = name.isNotEmpty() ? name : juce::String("Untitled");
    metadata.descriptors = descriptorList.getSelectedDescriptors();
    metadata.description = getTextEditorContents("description").trim();
    metadata.dateModified = juce::Time::getCurrentTime();
}
