/*
 * Exercises the preset browser's dialog building blocks one by one: the title, list and "+"
 * selector, the descriptor multi-select list, the tracker that owns open dialogs, where each
 * dialog puts the keyboard focus, the save dialog and the metadata editor. The save dialog gets
 * its library and bank names from two callbacks, each given the names the dialog itself offers. It
 * shows those names through two selectors, and switching or refreshing a library rebuilds the bank
 * list while keeping the chosen entries. The metadata editor reads a PresetMetadata into its
 * fields and writes the edited values back through writeInto.
 */
#include "JucePrinters.h"
#include "support/UiTestSupport.h"
#include "ui/browser/DescriptorMultiSelectComponent.h"
#include "ui/browser/MetadataEditorDialog.h"
#include "ui/browser/PresetDialog.h"
#include "ui/browser/SavePresetDialog.h"
#include "ui/browser/SelectorWithAddButton.h"
#include "ui/kit/Style.h"

#include <gtest/gtest.h>

namespace
{
// Reads the texts by item index, so the result follows the box's own order rather than item IDs.
juce::StringArray itemsOf(const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add(box.getItemText(i));
    return items;
}
} // namespace

TEST(SelectorWithAddButton, KeepsOrShowsTheChosenTextWithoutNotifying)
{
    // The empty name is dropped from the list, and with no chosen text the first item, "Custom",
    // is shown.
    SelectorWithAddButton selector("Bank", {"Custom", "", "Pads"}, "Select or type new bank");
    int changes = 0;
    selector.onChange = [&changes] { ++changes; };

    EXPECT_EQ(itemsOf(selector.list), juce::StringArray("Custom", "Pads"));
    EXPECT_EQ(selector.getText(), "Custom");

    // The second argument chooses the shown text; it must already be an item or, as below, is just
    // displayed.
    selector.setItems({"Custom", "Pads", "Keys"}, "Pads");
    EXPECT_EQ(selector.getText(), "Pads");
    // No text given: the current one stays.
    selector.setItems({"Keys", "Pads"}, {});
    EXPECT_EQ(selector.getText(), "Pads");
    // A text that is no item is shown without becoming one.
    selector.setItems({"Keys"}, "New Bank");
    EXPECT_EQ(selector.getText(), "New Bank");
    EXPECT_EQ(itemsOf(selector.list), juce::StringArray("Keys"));
    // setItems changes the shown text silently, so none of the calls above reached onChange.
    EXPECT_EQ(changes, 0);

    // With no items and no chosen text, getText is empty and the box falls back to its
    // placeholder.
    SelectorWithAddButton empty("Library", {}, "Select or type new library");
    EXPECT_EQ(empty.getText(), "");
    EXPECT_EQ(empty.list.getTextWhenNothingSelected(), "Select or type new library");

    int adds = 0;
    selector.onAdd = [&adds] { ++adds; };
    // Invoking the button's click handler directly checks that "+" is wired straight to onAdd.
    selector.addButton.onClick();
    EXPECT_EQ(adds, 1);
}

TEST(SelectorWithAddButton, LaysOutTitleListAndPlus)
{
    SelectorWithAddButton selector("Library", {"User"}, {});
    // The default width of 430 splits as 70 for the title, an 8 gap, 318 for the list, a 6 gap and
    // a 28 square "+", all 28 high.
    EXPECT_EQ(selector.getBounds(), juce::Rectangle<int>(0, 0, 430, 28));
    EXPECT_EQ(selector.titleLabel.getBounds(), juce::Rectangle<int>(0, 0, 70, 28));
    EXPECT_EQ(selector.list.getBounds(), juce::Rectangle<int>(78, 0, 318, 28));
    EXPECT_EQ(selector.addButton.getBounds(), juce::Rectangle<int>(402, 0, 28, 28));
}

TEST(DescriptorMultiSelect, StartsWithTheGivenWordsAndTogglesOnClick)
{
    Style style;
    uitest::ScopedDefaultLookAndFeel scoped(style);
    // Only exact matches select: "airy" misses "Airy", and the result follows list order, not the
    // order given.
    DescriptorMultiSelectComponent list({"Airy", "Bright", "Dark"}, {"Dark", "airy", "Bright"});
    list.setSize(360, 150);

    EXPECT_EQ(list.getSelectedDescriptors(), juce::StringArray("Bright", "Dark"));

    // Row 0 ("Airy") becomes selected and row 2 ("Dark") is deselected.
    list.listBox.flipRowSelection(0);
    list.listBox.flipRowSelection(2);
    EXPECT_EQ(list.getSelectedDescriptors(), juce::StringArray("Airy", "Bright"));

    // Selected rows are tinted with the accent, others stay dark.
    const auto image = uitest::snapshot(list);
    // The first pixel lies in the selected first row; the second lies in a row lower down that is
    // now unselected.
    const auto selectedRow = image.getPixelAt(340, 12);
    const auto plainRow = image.getPixelAt(340, 60);
    EXPECT_GT(selectedRow.getGreen(), selectedRow.getRed() + 20);
    EXPECT_TRUE(uitest::sameColour(plainRow, juce::Colour(0xff1a1a1a), 4));
}

TEST(DialogTracker, ClosesWhatIsStillOpenAndHandlersSeeNoConfirmation)
{
    juce::Array<int> results;
    juce::Component::SafePointer<PresetDialog> open;
    {
        // The tracker is scoped so that its destructor closes the still-open dialog, which nulls
        // the SafePointer.
        DialogTracker tracker;
        auto dialog = std::make_unique<PresetDialog>("Title", "Message", juce::MessageBoxIconType::NoIcon);
        dialog->addButton("OK", 1);
        open = tracker.show(std::move(dialog), [&results](int r) { results.add(r); });
        EXPECT_EQ(tracker.numOpen(), 1);
        EXPECT_EQ(tracker.newest(), open.getComponent());
        EXPECT_NE(open->findButton("OK"), nullptr);
    }
    EXPECT_EQ(open, nullptr);
    // The result handler runs later through the message loop, so the test pumps until it has fired
    // and then expects 0.
    ASSERT_TRUE(uitest::pumpUntil([&results] { return !results.isEmpty(); }));
    EXPECT_EQ(results, juce::Array<int>{0});
}

// When a dialog gets the keyboard focus, JUCE gives it to the dialog's default component: a name
// typed at once must land in the dialog's first field, not on its first button, whose Return
// would then save or create under the name already shown.
TEST(PresetDialog, TheKeyboardFocusGoesToTheFirstField)
{
    Style style;
    uitest::ScopedDefaultLookAndFeel scoped(style);
    // One generic lambda serves as both the library and the bank name callback.
    const auto names = [](const auto&...) { return juce::StringArray("User"); };
    SavePresetDialog save("Glow", names, names);
    const auto newBank = PresetDialog::askingForName("New Bank", "Enter a name", "bankName", "Bank Name", "OK");
    MetadataEditorDialog metadata(PresetMetadata(), {}, {});
    const auto confirm = PresetDialog::askingToConfirm("Delete Preset", "Delete 'Glow'?", "Delete");

    // Each dialog is paired with the component its focus traverser should pick by default.
    const std::pair<PresetDialog*, juce::Component*> cases[] = {
        {&save, save.getTextEditor("presetName")},
        {newBank.get(), newBank->getTextEditor("bankName")},
        {&metadata, metadata.getTextEditor("presetName")},
        // Without a field, the confirming button as before.
        {confirm.get(), confirm->findButton("Delete")},
    };
    for (const auto& [dialog, expected] : cases)
    {
        ASSERT_NE(expected, nullptr) << dialog->getName();
        EXPECT_EQ(dialog->createKeyboardFocusTraverser()->getDefaultComponent(dialog), expected) << dialog->getName();
    }
}

TEST(SavePresetDialog, OffersLibrariesAndTheBanksOfTheChosenOne)
{
    Style style;
    uitest::ScopedDefaultLookAndFeel scoped(style);
    juce::StringArray libraries{"Pads", "User"};
    // Each callback returns its own names with the dialog's offered names appended, so offered
    // entries survive a refresh.
    SavePresetDialog dialog(
        "Glow",
        [&libraries](const juce::StringArray& offered)
        {
            auto names = libraries;
            names.addArray(offered);
            return names;
        },
        [](const juce::String& library, const juce::StringArray& offered)
        {
            auto names = library == "Pads" ? juce::StringArray("Custom", "Warm") : juce::StringArray();
            names.addArray(offered);
            return names;
        });

    EXPECT_EQ(dialog.getTextEditorContents("presetName"), "Glow");
    // The first library, "Pads", is chosen at the start, and its first bank, "Custom", is shown.
    EXPECT_EQ(itemsOf(dialog.librarySelector.list), libraries);
    EXPECT_EQ(dialog.librarySelector.getText(), "Pads");
    EXPECT_EQ(itemsOf(dialog.bankSelector.list), juce::StringArray("Custom", "Warm"));
    EXPECT_EQ(dialog.bankSelector.getText(), "Custom");

    // Another library: its banks, or "Custom" alone; the chosen bank stays chosen.
    dialog.bankSelector.setItems(itemsOf(dialog.bankSelector.list), "Warm");
    dialog.librarySelector.list.setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(itemsOf(dialog.bankSelector.list), juce::StringArray("Custom", "Warm"));
    EXPECT_EQ(dialog.bankSelector.getText(), "Warm");

    libraries.add("Keys");
    // Refreshing asks the callback again and picks up "Keys" without losing the "User" choice.
    dialog.refreshLibraryList();
    EXPECT_EQ(itemsOf(dialog.librarySelector.list), juce::StringArray("Pads", "User", "Keys"));
    EXPECT_EQ(dialog.librarySelector.getText(), "User");

    // Names offered by the dialog's "+" join the lists, the chosen entries staying chosen.
    dialog.offerLibrary("Strings");
    dialog.offerBank("User", "Bowed");
    dialog.refreshLibraryList();
    dialog.refreshBankList();
    EXPECT_EQ(itemsOf(dialog.librarySelector.list), juce::StringArray("Pads", "User", "Keys", "Strings"));
    EXPECT_EQ(dialog.librarySelector.getText(), "User");
    // For "User" the callback returns only the offered names, here the new "Bowed" and the kept
    // "Warm", so "Custom" no longer appears.
    EXPECT_EQ(itemsOf(dialog.bankSelector.list), juce::StringArray("Bowed", "Warm"));

    dialog.getTextEditor("presetName")->setText("  Soft Glow ");
    // The name is read trimmed of surrounding spaces.
    EXPECT_EQ(dialog.getPresetName(), "Soft Glow");
    for (const auto* button : {"Save", "Set Metadata", "Cancel"})
        EXPECT_NE(dialog.findButton(button), nullptr) << button;
}

TEST(MetadataEditorDialog, ShowsTheFieldsAndWritesThemBack)
{
    Style style;
    uitest::ScopedDefaultLookAndFeel scoped(style);
    PresetMetadata metadata;
    metadata.name = "Glow";
    metadata.author = "Ann";
    metadata.category = "Odd";
    metadata.descriptors = {"Dark"};
    metadata.description = "Soft";
    metadata.version = "1.0.5";
    metadata.tags = {"t"};
    // Times are milliseconds since the epoch, so the test can compare them against 6000 exactly.
    metadata.dateCreated = juce::Time(5000);
    metadata.dateModified = juce::Time(6000);

    MetadataEditorDialog dialog(metadata, {"Pad", "Keys"}, {"Bright", "Dark"});
    auto& category = *dialog.getComboBoxComponent("category");
    // A category missing from the known list is appended at the end so that it can still be shown
    // as selected.
    EXPECT_EQ(itemsOf(category), juce::StringArray("Pad", "Keys", "Odd"));
    EXPECT_EQ(category.getText(), "Odd");
    EXPECT_EQ(dialog.description.getText(), "Soft");
    EXPECT_TRUE(dialog.description.isMultiLine());
    EXPECT_TRUE(dialog.description.getReturnKeyStartsNewLine());

    // Unchanged fields come back as they were.
    auto copy = metadata;
    dialog.writeInto(copy);
    EXPECT_EQ(copy.category, "Odd");
    EXPECT_EQ(copy.descriptors, juce::StringArray("Dark"));
    // Even with nothing edited, writeInto stamps dateModified with the current time.
    EXPECT_GT(copy.dateModified.toMilliseconds(), 6000);

    dialog.getTextEditor("presetName")->setText("   ");
    dialog.getTextEditor("author")->setText(" Bo ");
    dialog.description.setText("line one\nline two\n");
    // An ID of 0 leaves the box with no selection, which writes back an empty category.
    category.setSelectedId(0, juce::dontSendNotification);
    dialog.descriptorList.listBox.deselectAllRows();
    dialog.writeInto(copy);
    // A blank name falls back to "Untitled", the trailing newline of the description is trimmed,
    // and the version, tags and creation date, which have no fields, are kept.
    EXPECT_EQ(copy.name, "Untitled");
    EXPECT_EQ(copy.author, "Bo");
    EXPECT_EQ(copy.description, "line one\nline two");
    EXPECT_EQ(copy.category, "");
    EXPECT_TRUE(copy.descriptors.isEmpty());
    EXPECT_EQ(copy.version, "1.0.5");
    EXPECT_EQ(copy.tags, juce::StringArray("t"));
    EXPECT_EQ(copy.dateCreated, juce::Time(5000));

    // No category at all: nothing selected.
    metadata.category = {};
    MetadataEditorDialog empty(metadata, {"Pad"}, {});
    // An empty category selects nothing rather than adding an empty item.
    EXPECT_EQ(empty.getComboBoxComponent("category")->getSelectedId(), 0);
}

TEST(MetadataEditorDialog, TheDescriptionIsSeveralLinesHighBetweenAuthorAndCategory)
{
    Style style;
    uitest::ScopedDefaultLookAndFeel scoped(style);
    MetadataEditorDialog dialog(PresetMetadata(), {"Pad"}, {"Bright", "Dark"});

    // The one multi-line field the user types into.
    juce::TextEditor* description = nullptr;
    // The field is found among the children, so the check covers whatever actually sits in the
    // dialog.
    for (auto* child : dialog.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*>(child);
            field != nullptr && field->isMultiLine() && !field->isReadOnly())
            description = field;
    ASSERT_NE(description, nullptr);
    // The field is at least four lines of its own font high.
    EXPECT_GE(description->getHeight(), 4 * static_cast<int>(description->getFont().getHeight()));

    // Lined up with the other fields, each with room for its label above, and clear of the buttons.
    const auto author = dialog.getTextEditor("author")->getBounds();
    const auto category = dialog.getComboBoxComponent("category")->getBounds();
    EXPECT_EQ(description->getX(), author.getX());
    EXPECT_EQ(description->getWidth(), author.getWidth());
    // A 14-pixel gap above each field leaves room for its label.
    EXPECT_GE(description->getY(), author.getBottom() + 14);
    EXPECT_GE(category.getY(), description->getBottom() + 14);
    EXPECT_LE(dialog.descriptorList.getBottom(), dialog.findButton("Save")->getY());
    EXPECT_LE(dialog.findButton("Save")->getBottom(), dialog.getHeight());
}
