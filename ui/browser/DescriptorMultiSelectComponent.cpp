/*
 * Shows a fixed list of descriptor words as a multi-select list in which a click toggles a row,
 * and reads back the ticked words. The component is also the list's model. The box asks it for the
 * row count and for each row's drawing, and both answers come from the word list given to the
 * constructor, which never changes afterwards.
 */
#include "ui/browser/DescriptorMultiSelectComponent.h"

#include "engine/ColourHex.h"
#include "ui/kit/UiFonts.h"

DescriptorMultiSelectComponent::DescriptorMultiSelectComponent(const juce::StringArray& allDescriptors,
                                                               const juce::StringArray& selected)
    : items(allDescriptors)
{
    listBox.setModel(this);
    listBox.setMultipleSelectionEnabled(true);
    listBox.setClickingTogglesRowSelection(true);
    listBox.setRowHeight(24);
    listBox.getViewport()->setSingleStepSizes(20, 24);
    listBox.setColour(juce::ListBox::backgroundColourId, colourFromHex("#1a1a1a"));
    addAndMakeVisible(listBox);

    // The box has to know the row count before any row can be selected. Selected words that are
    // not in the full list never get a row, so they are dropped.
    listBox.updateContent();
    // Each row is selected without scrolling to it and without clearing the rows selected before
    // it.
    for (int row = 0; row < items.size(); ++row)
        if (selected.contains(items[row]))
            listBox.selectRow(row, true, false);
}

DescriptorMultiSelectComponent::~DescriptorMultiSelectComponent()
{
    // The box keeps a pointer to its model, and clearing it stops the box from calling back into
    // this component while it is torn down.
    listBox.setModel(nullptr);
}

juce::StringArray DescriptorMultiSelectComponent::getSelectedDescriptors() const
{
    juce::StringArray words;
    for (int row = 0; row < items.size(); ++row)
        if (listBox.isRowSelected(row))
            words.add(items[row]);
    return words;
}

void DescriptorMultiSelectComponent::resized()
{
    listBox.setBounds(getLocalBounds());
}

int DescriptorMultiSelectComponent::getNumRows()
{
    return items.size();
}

void DescriptorMultiSelectComponent::paintListBoxItem(int rowNumber, juce::Graphics& g, int width, int height,
                                                      bool rowIsSelected)
{
    if (rowNumber < 0 || rowNumber >= items.size())
        return;

    const auto accent = colourFromHex("#00d979");
    if (rowIsSelected)
    {
        // 0x4c out of 255 gives a fill at about 30% opacity behind the accent-coloured text.
        g.setColour(accent.withAlpha(static_cast<juce::uint8>(0x4c)));
        g.fillRect(0, 0, width, height);
    }
    g.setColour(rowIsSelected ? accent : colourFromHex("#ffffff"));
    g.setFont(defaultUiFont.withHeight(14.0f));
    // The text is inset 6 px on each side, and a word too long for the row is cut short with an
    // ellipsis.
    g.drawText(items[rowNumber], 6, 0, width - 12, height, juce::Justification::centredLeft, true);
}
