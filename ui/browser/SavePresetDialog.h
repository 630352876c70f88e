#pragma once

#include "ui/browser/PresetDialog.h"
#include "ui/browser/SelectorWithAddButton.h"

#include <functional>

// The "Save Preset" dialog: the preset's name and the library and bank to save into, each with a
// "+" that adds a new one. Results: 1 "Save", 2 "Set Metadata", 0 "Cancel".
class SavePresetDialog : public PresetDialog
{
  public:
    // libraryNames and bankNames give the lists offered (bankNames of a library's name); the
    // lists start on their first entries.
    SavePresetDialog(const juce::String& presetName, std::function<juce::StringArray()> libraryNames,
                     std::function<juce::StringArray(const juce::String&)> bankNames);
    ~SavePresetDialog() override;

    // The name typed, without surrounding blanks.
    juce::String getPresetName() const;

    // Offers the current libraries again, keeping the chosen one (added when it is no longer
    // offered).
    void refreshLibraryList();
    // Offers the banks of the chosen library again ("Custom" when there are none), keeping the
    // chosen bank.
    void refreshBankList();

  private:
    std::function<juce::StringArray()> libraryNames;
    std::function<juce::StringArray(const juce::String&)> bankNames;

  public:
    SelectorWithAddButton librarySelector;
    SelectorWithAddButton bankSelector;
};
