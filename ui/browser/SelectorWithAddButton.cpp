/*
 * Builds a row of a title label, a read-only combo box and an add button, and forwards the combo
 * box's changes and the button's clicks to the onChange and onAdd callbacks. setItems rebuilds the
 * combo box but holds on to the chosen text, and getText reads that text back trimmed.
 */
#include "ui/browser/SelectorWithAddButton.h"

#include "engine/ColourHex.h"

SelectorWithAddButton::SelectorWithAddButton(const juce::String& title, const juce::StringArray& items,
                                             const juce::String& placeholder)
{
    titleLabel.setText(title, juce::dontSendNotification);
    titleLabel.setJustificationType(juce::Justification::centredLeft);

    list.setColour(juce::ComboBox::backgroundColourId, colourFromHex("#1a1a1a"));
    list.setColour(juce::ComboBox::textColourId, colourFromHex("#ffffff"));
    list.setColour(juce::ComboBox::outlineColourId, colourFromHex("#00d979"));
    list.setTextWhenNothingSelected(placeholder);
    list.setEditableText(false);

    // The list is still empty at this point, so nothing is kept and the first non-empty item ends
    // up selected.
    setItems(items, {});
    // Each callback is looked up when its event fires, so it can be assigned after construction or
    // left empty.
    list.onChange = [this]
    {
        if (onChange)
            onChange();
    };
    addButton.onClick = [this]
    {
        if (onAdd)
            onAdd();
    };

    addAndMakeVisible(titleLabel);
    addAndMakeVisible(list);
    addAndMakeVisible(addButton);
    setSize(430, 28);
}

SelectorWithAddButton::~SelectorWithAddButton() = default;

void SelectorWithAddButton::setItems(const juce::StringArray& items, const juce::String& textToSelect)
{
    // The current text is read before the clear, because clearing the list wipes it.
    const auto keep = textToSelect.isNotEmpty() ? textToSelect : getText();

    list.clear(juce::dontSendNotification);
    // Ids follow each item's position in items, so a skipped empty entry leaves a gap: {"A", "",
    // "B"} gives ids 1 and 3.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].isNotEmpty())
            list.addItem(items[i], i + 1);

    if (keep.isEmpty())
    {
        if (list.getNumItems() > 0)
            list.setSelectedItemIndex(0, juce::dontSendNotification);
        return;
    }
    for (int i = 0; i < list.getNumItems(); ++i)
    {
        if (list.getItemText(i) == keep)
        {
            list.setSelectedItemIndex(i, juce::dontSendNotification);
            return;
        }
    }
    list.setText(keep, juce::dontSendNotification);
}

juce::String SelectorWithAddButton::getText() const
{
    return list.getText().trim();
}

void SelectorWithAddButton::resized()
{
    auto area = getLocalBounds();
    // At the starting width of 430, the list gets 430 - 70 - 8 - 28 - 6 = 318 pixels.
    titleLabel.setBounds(area.removeFromLeft(70));
    area.removeFromLeft(8);
    addButton.setBounds(area.removeFromRight(28));
    area.removeFromRight(6);
    list.setBounds(area);
}
