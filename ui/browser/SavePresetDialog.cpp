/*
 * The "Save Preset" dialog: a name field plus library and bank selectors whose lists come from the
 * two callbacks it is given, joined with the names offered through offerLibrary and offerBank and
 * with whatever the user typed. Choosing a library rebuilds the bank list. Offered names only show
 * at the next refresh of a list.
 */
#include "ui/browser/SavePresetDialog.h"

namespace
{
juce::String firstOr(const juce::StringArray& items, const juce::String& fallback)
{
    return items.isEmpty() ? fallback : items[0];
}
} // namespace

// Members are initialised in declaration order, so both callbacks must be declared before the
// selectors that call them here; the first bank list is that of the first library, or of "User"
// when there is none.
SavePresetDialog::SavePresetDialog(const juce::String& presetName,
                                   std::function<juce::StringArray(const juce::StringArray&)> libraries,
                                   std::function<juce::StringArray(const juce::String&, const juce::StringArray&)> banks)
    : PresetDialog("Save Preset", "Enter a name for the preset", juce::MessageBoxIconType::NoIcon),
      libraryNames(std::move(libraries)), bankNames(std::move(banks)),
      librarySelector("Library", libraryNames({}), "Select or type new library"),
      bankSelector("Bank", bankNames(firstOr(libraryNames({}), "User"), {}), "Select or type new bank")
{
    addStyledTextEditor("presetName", presetName, "Preset Name");
    addCustomComponent(&librarySelector);
    addCustomComponent(&bankSelector);

    librarySelector.onChange = [this] { refreshBankList(); };
    // Run once at once so the first bank list gets the "Custom" fallback and the typed-name rule
    // too.
    refreshBankList();

    addButton("Save", 1, juce::KeyPress(juce::KeyPress::returnKey));
    addButton("Set Metadata", 2);
    addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    shrinkAlertButtons(this);
}

SavePresetDialog::~SavePresetDialog() = default;

juce::String SavePresetDialog::getPresetName() const
{
    // Trimmed, so a name of only spaces reads as empty.
    return getTextEditorContents("presetName").trim();
}

void SavePresetDialog::refreshLibraryList()
{
    const auto chosen = librarySelector.getText();
    auto list = libraryNames(offeredLibraries);
    // A typed name is kept in the list so that setItems does not drop the user's choice.
    if (chosen.isNotEmpty() && !list.contains(chosen))
        list.add(chosen);
    librarySelector.setItems(list, chosen);
}

void SavePresetDialog::refreshBankList()
{
    const auto chosen = bankSelector.getText();
    const auto library = librarySelector.getText();
    const auto offered = offeredBanks.find(library);
    // Offered banks are looked up by the library text exactly as it stands in the selector.
    auto list = bankNames(library, offered != offeredBanks.end() ? offered->second : juce::StringArray());
    // "Custom" keeps the bank selector from offering nothing when the library has no banks.
    if (list.isEmpty())
        list.add("Custom");
    if (chosen.isNotEmpty() && !list.contains(chosen))
        list.add(chosen);
    bankSelector.setItems(list, chosen);
}

void SavePresetDialog::offerLibrary(const juce::String& name)
{
    offeredLibraries.addIfNotAlreadyThere(name);
}

void SavePresetDialog::offerBank(const juce::String& library, const juce::String& name)
{
    // Neither offer method refreshes a list itself; a refresh call must follow for the name to
    // appear.
    offeredBanks[library].addIfNotAlreadyThere(name);
}
