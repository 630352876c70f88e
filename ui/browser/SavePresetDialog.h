#pragma once

#include "ui/browser/PresetDialog.h"
#include "ui/browser/SelectorWithAddButton.h"

#include <functional>
#include <map>

// The "Save Preset" dialog: the preset's name and the library and bank to save into, each with a
// "+" that offers a new one. A library or bank offered so lives in the dialog only: saving into it
// makes it on disk. Results: 1 "Save", 2 "Set Metadata", 0 "Cancel".
class SavePresetDialog : public PresetDialog
{
  public:
    // libraryNames and bankNames give the lists offered, each with the names the dialog offers
    // besides (bankNames of a library's name); the lists start on their first entries.
    SavePresetDialog(const juce::String& presetName,
                     std::function<juce::StringArray(const juce::StringArray&)> libraryNames,
                     std::function<juce::StringArray(const juce::String&, const juce::StringArray&)> bankNames);
    ~SavePresetDialog() override;

    // The name typed, without surrounding blanks.
    juce::String getPresetName() const;

    // Offers the current libraries again, keeping the chosen one (added when it is no longer
    // offered).
    void refreshLibraryList();
    // Offers the banks of the chosen library again ("Custom" when there are none), keeping the
    // chosen bank.
    void refreshBankList();

    // A new library or bank (of that library) to offer in the lists; not selected.
    void offerLibrary(const juce::String& name);
    void offerBank(const juce::String& library, const juce::String& name);

  private:
    std::function<juce::StringArray(const juce::StringArray&)> libraryNames;
    std::function<juce::StringArray(const juce::String&, const juce::StringArray&)> bankNames;
    juce::StringArray offeredLibraries;
    std::map<juce::String, juce::StringArray> offeredBanks;

  public:
    SelectorWithAddButton librarySelector;
    SelectorWithAddButton bankSelector;
};
