/*
 * Builds the metadata editor from a preset's metadata: name and author fields, a multi-line
 * description, a category box, the descriptor list, and Save (1, Return) and Cancel (0, Escape)
 * buttons. The window looks up name, author and category by their field keys ("presetName",
 * "author", "category"), so the constructor and writeInto must use the same keys. The description
 * and the descriptor list are members added as custom components, and writeInto reads them
 * directly.
 */
#include "ui/browser/MetadataEditorDialog.h"

#include "engine/ColourHex.h"

namespace
{
// As wide as the window's own fields (which take 80% of a window sized by the descriptor list),
// and five lines high.
const juce::Point<int> descriptionSize{360, 96};
} // namespace

MetadataEditorDialog::MetadataEditorDialog(const PresetMetadata& metadata, const juce::StringArray& categories,
                                           const juce::StringArray& descriptors)
    : PresetDialog("Edit Metadata", "Set preset metadata", juce::MessageBoxIconType::NoIcon),
      descriptorList(descriptors, metadata.descriptors)
{
    addStyledTextEditor("presetName", metadata.name, "Preset Name");
    addStyledTextEditor("author", metadata.author, "Author");
    // The window draws a custom component's name as its label, as it does the fields' labels.
    description.setName("Description");
    styleTextEditor(description);
    description.setFont(getLookAndFeel().getAlertWindowMessageFont());
    description.setMultiLine(true, true);
    description.setReturnKeyStartsNewLine(true);
    // Escape still cancels the dialog.
    description.setEscapeAndReturnKeysConsumed(false);
    description.setText(metadata.description, false);
    description.setSize(descriptionSize.x, descriptionSize.y);
    addCustomComponent(&description);

    // A category that is missing from the offered list is appended so the box can still show it.
    // An empty category is not added, and the box stays on its placeholder text.
    auto categoryList = categories;
    if (metadata.category.isNotEmpty() && !categoryList.contains(metadata.category))
        categoryList.add(metadata.category);
    addComboBox("category", categoryList, "Category");
    auto& category = *getComboBoxComponent("category");
    category.setColour(juce::ComboBox::backgroundColourId, colourFromHex("#1a1a1a"));
    category.setColour(juce::ComboBox::textColourId, colourFromHex("#ffffff"));
    category.setColour(juce::ComboBox::outlineColourId, colourFromHex("#00d979"));
    category.setTextWhenNothingSelected("Select category");
    // Combo ids are 1-based indexes into categoryList, and 0 means nothing is selected. For
    // example, a category at index 2 gets id 3. No change notification is sent while the dialog is
    // being set up.
    category.setSelectedId(metadata.category.isEmpty() ? 0 : categoryList.indexOf(metadata.category) + 1,
                           juce::dontSendNotification);

    descriptorList.setSize(descriptionSize.x, 150);
    addCustomComponent(&descriptorList);

    addButton("Save", 1, juce::KeyPress(juce::KeyPress::returnKey));
    addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    shrinkAlertButtons(this);
}

MetadataEditorDialog::~MetadataEditorDialog() = default;

void MetadataEditorDialog::writeInto(PresetMetadata& metadata) const
{
    metadata.author = getTextEditorContents("author").trim();
    // The category comes from the combo box's text, so a box with nothing selected gives an empty
    // category.
    metadata.category = getComboBoxComponent("category")->getText().trim();
    const auto name = getTextEditorContents("presetName").trim();
    metadata.name = name.isNotEmpty() ? name : juce::String("Untitled");
    metadata.descriptors = descriptorList.getSelectedDescriptors();
    metadata.description = description.getText().trim();
    metadata.dateModified = juce::Time::getCurrentTime();
}
