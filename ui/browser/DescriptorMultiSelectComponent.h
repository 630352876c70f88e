#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The descriptor words of the metadata editor as a list in which a click switches a word on or
// off.
class DescriptorMultiSelectComponent : public juce::Component, public juce::ListBoxModel
{
  public:
    DescriptorMultiSelectComponent(const juce::StringArray& allDescriptors, const juce::StringArray& selected);
    ~DescriptorMultiSelectComponent() override;

    // The words of the selected rows, in row order.
    juce::StringArray getSelectedDescriptors() const;

    void resized() override;
    int getNumRows() override;
    void paintListBoxItem(int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    juce::ListBox listBox;

  private:
    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DescriptorMultiSelectComponent)
};
