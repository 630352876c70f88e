#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A titled drop-down list with a "+" button that adds a new entry (the list itself cannot be
// typed into). Used by the save dialog for the library and the bank.
class SelectorWithAddButton : public juce::Component
{
  public:
    SelectorWithAddButton(const juce::String& title, const juce::StringArray& items, const juce::String& placeholder);
    ~SelectorWithAddButton() override;

    // Refills the list with the non-empty items (ids 1, 2, ...) and selects the given text, or
    // keeps the current one when it is empty: an item equal to it is selected, another text is
    // shown without being an item, and with no text the first item is selected. Never calls
    // onChange.
    void setItems(const juce::StringArray& items, const juce::String& textToSelect);

    // The list's text without surrounding blanks.
    juce::String getText() const;

    void resized() override;

    std::function<void()> onChange;
    std::function<void()> onAdd;

    juce::Label titleLabel;
    juce::ComboBox list;
    juce::TextButton addButton{"+"};

  private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SelectorWithAddButton)
};
