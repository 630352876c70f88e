/*
 * Drives one processor's preset bar through its dialogs (save, new library and bank, overwrite,
 * metadata edit, delete, failed loads, and a busy or refusing disk) and checks what each leaves in
 * the store, on disk and in the bar. The fixture writes user libraries A and B, re-reads them into
 * the processor's store and builds the bar. Each test opens a dialog through a button, answers it
 * by button index with browsertest::answer, and reads whatever follows from newest(). Scoped
 * helpers make the disk refuse and are undone when they leave scope; folder snapshots taken before
 * and after show whether anything changed.
 */
#include "BrowserTestSupport.h"
#include "JucePrinters.h"
#include "presets/PresetNavigation.h"
#include "presets/PresetSaver.h"
#include "support/FolderSnapshot.h"
#include "support/PresetStoreBuilder.h"
#include "support/PresetsHeldElsewhere.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedLockWait.h"
#include "support/ScopedUndeletableFile.h"
#include "support/TestModules.h"
#include "support/XlibKeys.h"
#include "ui/browser/MetadataEditorDialog.h"
#include "ui/browser/PresetBrowser.h"
#include "ui/browser/PresetBrowserWindow.h"
#include "ui/browser/PresetLoader.h"
#include "ui/browser/SavePresetDialog.h"
#include "ui/editor/MainLayout.h"
#include "ui/editor/QueuedWindowEvents.h"
#include "ui/kit/Style.h"
#include "ui/kit/UiFonts.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

using namespace storebuilder;

namespace
{
// Fixture shared by every test in this file; a test may replace bar, as one delete test does to
// stand for an editor that was closed and opened again.
class PresetBarDialogsTest : public ::testing::Test
{
  protected:
    // Declared before the processor because makeProcessor reads its folders; members are built in
    // declaration order and destroyed in reverse, so the processor goes before the home it points
    // into.
    TemporaryHome home;
    // Built from home: its factoryPresetDir and userPresetDir lie inside the temporary home, which
    // the trash and lock checks also use.
    std::unique_ptr<AudioPluginAudioProcessor> processor = browsertest::makeProcessor(home);
    Style style;
    // Constructed after style, which it takes by reference, so the look and feel is in place
    // before any component of the bar or its dialogs exists.
    uitest::ScopedDefaultLookAndFeel scopedStyle{style};
    // Left empty until SetUp has written the libraries, so the bar's first list is read from the
    // finished store.
    std::unique_ptr<PresetBrowser> bar;

    // User libraries A and B both hold a "Pad"; A also a "Lead". Each has its own volume.
    void SetUp() override
    {
        loadDefaultUiFont();
        auto& store = processor->presetStore;
        auto& a = addBank(addLibrary(store, "A"), "Bank");
        // Each preset gets its own volume so a test can tell from masterVolume which patch plays:
        // 0.2 is A's Pad, 0.3 A's Lead, 0.4 B's Pad.
        a.presets.add(withVolume("Pad", 0.2f));
        a.presets.add(withVolume("Lead", 0.3f));
        addBank(addLibrary(store, "B"), "Bank").presets.add(withVolume("Pad", 0.4f));
        // Fails the test before any bar exists if the libraries cannot be written, so later checks
        // never run against a half-written folder.
        ASSERT_TRUE(storebuilder::writeUserLibraries(store));
        // Re-reads both folders into the processor's store, so the store holds what was just
        // written to disk.
        store.initialise(processor->factoryPresetDir, processor->userPresetDir);
        bar = std::make_unique<PresetBrowser>(processor.get(), nullptr);
        // A fixed size lays out the bar's buttons, which the snapshots and the pixel checks of the
        // sidechain and gallery tests read by position.
        bar->setSize(1250, 40);
    }

    // Returns a preset value built by storebuilder::preset with "volume" set in its global
    // settings; the caller adds it to a bank or writes it to a file.
    static Preset withVolume(const juce::String& name, float volume)
    {
        auto p = preset(name);
        p.data.globalSettings.setProperty("volume", volume, nullptr);
        return p;
    }

    // The bar's topmost open dialog, or null once none is open; tests compare it with nullptr to
    // show that an action ended without any question or alert.
    PresetDialog* newest() const { return bar->dialogs.newest(); }

    // A preset of A's bank whose metadata reads and whose patch is cut off: listed, never loaded.
    juce::File writeDamaged(const juce::String& name) const
    {
        // The path follows the folder layout the store builder writes: library and bank folders
        // with the suffixes ".library" and ".bank".
        const auto file = processor->userPresetDir.getChildFile("A.library/Bank.bank/" + name + ".preset");
        // Writes a whole preset, then keeps only the text before "<PRESET_DATA": the metadata
        // still reads but the patch is gone. If the first write fails, the file is returned
        // unchanged and the caller's existsAsFile check reports it.
        if (withVolume(name, 0.7f).writeToFile(file))
            file.replaceWithText(file.loadFileAsString().upToFirstOccurrenceOf("<PRESET_DATA", false, false));
        return file;
    }

    // Presses an arrow that lands on the damaged preset of that name, and dismisses the
    // "Load Failed" it shows.
    void pressOntoDamaged(void (PresetBrowser::*arrow)(), const juce::String& name)
    {
        ((*bar).*arrow)();
        // Both checks and the answer run against this pointer; ASSERT_NE returns from the helper
        // before it could be dereferenced as null.
        auto* failure = newest();
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->getName(), "Load Failed");
        // loadFailedText gives the same message the bar builds for an unreadable preset, so the
        // wording is checked without being copied here.
        EXPECT_EQ(failure->getMessage(), loadFailedText(name, PresetLoadResult::unreadable));
        // Button 1 dismisses the alert; the ASSERT fails the calling test if the dialog could not
        // be answered.
        ASSERT_TRUE(browsertest::answer(failure, 1));
    }

    // Item texts in list order, for comparing a whole combo box with an expected StringArray.
    static juce::StringArray itemsOf(const juce::ComboBox& list)
    {
        // Rebuilt from the box on each call, so a list that changed after a selection is read as
        // it now stands.
        juce::StringArray items;
        for (int i = 0; i < list.getNumItems(); ++i)
            items.add(list.getItemText(i));
        return items;
    }

    // Opens the Save dialog with the bar's own button and returns it as its concrete type.
    SavePresetDialog* openSaveDialog()
    {
        bar->saveButton.onClick();
        // The cast yields null when the newest dialog is some other kind, so a caller's ASSERT_NE
        // also catches a Save button that opened something else.
        return dynamic_cast<SavePresetDialog*>(newest());
    }

    // Selects the item of that text; a text that is not listed leaves the selection as it was, and
    // the closing ASSERT fails the test.
    static void choose(SelectorWithAddButton& selector, const juce::String& text)
    {
        // Sync notification lets the dialog's listeners run before this returns; choosing a
        // library refills the bank list, which the next choose relies on.
        for (int i = 0; i < selector.list.getNumItems(); ++i)
            if (selector.list.getItemText(i) == text)
                selector.list.setSelectedItemIndex(i, juce::sendNotificationSync);
        // Reads the selector's text, not the combo box's, so it checks what the dialog will save
        // with.
        ASSERT_EQ(selector.getText(), text);
    }

    // Looks a preset up in the processor's store in memory, not on disk; returns null as soon as
    // the library, bank or preset is missing.
    const Preset* find(const juce::String& library, const juce::String& bank, const juce::String& name)
    {
        // findUserLibrary is used here, so "Factory" does not resolve through this helper.
        auto* lib = processor->presetStore.findUserLibrary(library);
        auto* b = lib != nullptr ? lib->findBank(bank) : nullptr;
        return b != nullptr ? b->findPreset(name) : nullptr;
    }

    // Swaps the user preset folder for a plain file of the same name, so any write beneath it
    // fails.
    void blockUserFolder() const
    {
        // The folder and everything in it go first; replaceWithText could not take a path that is
        // still a directory.
        ASSERT_TRUE(processor->userPresetDir.deleteRecursively());
        ASSERT_TRUE(processor->userPresetDir.replaceWithText("not a folder"));
    }

    // Another instance of the program saves over a preset of library A, through a store of its own.
    void saveOverElsewhere(const juce::String& name, float volume) const
    {
        // A second store over the same folders stands for another running program; it never
        // touches the processor's store in memory.
        PresetStore other;
        other.initialise(processor->factoryPresetDir, processor->userPresetDir);
        PresetSaver saver(other);
        // Asks which existing preset a save of that name would replace; the preset must exist in
        // A's bank, or the ASSERT below stops here.
        const auto overwrite = saver.presetOverwrittenBy("A", "Bank", name);
        // Without this overwrite handle the save below would be a new preset rather than a
        // replacement.
        ASSERT_TRUE(overwrite.has_value());
        PresetData patch;
        patch.globalSettings.setProperty("volume", volume, nullptr);
        // No metadata is passed, only the patch with the new volume, so the test can recognise the
        // other program's version by that volume.
        ASSERT_EQ(saver.save({name, "A", "Bank", std::nullopt, overwrite}, patch).outcome, PresetSaver::Outcome::saved);
    }

    // Counts plain files only in the home's trash folder; deleted presets and replaced old files
    // land there.
    int filesInTheTrash() const { return home.trashFiles().getNumberOfChildFiles(juce::File::findFiles); }

    // Presses the dialog's button of that text, with a click or with its key (Return) sent to the
    // dialog's window through the X server, and waits until the dialog is gone.
    static void press(PresetDialog* dialog, const juce::String& button, bool byKey)
    {
        // Both checks run before the press, so a missing button fails the test rather than
        // pressing something else.
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->findButton(button), nullptr) << button;
        // SafePointer turns null when the dialog component is deleted, which is how the wait below
        // sees that it closed.
        juce::Component::SafePointer<PresetDialog> open(dialog);
        // With keys, the button text is only checked to exist; Return goes to the dialog whatever
        // button it would trigger.
        if (byKey)
            ASSERT_TRUE(uitest::sendKey(*dialog, uitest::returnKeySymbol, false));
        else
            dialog->findButton(button)->triggerClick();
        // Runs the message loop until the dialog is gone; a dialog that stays open fails the test
        // with the button's name.
        ASSERT_TRUE(uitest::pumpUntil([&open] { return open == nullptr; })) << button;
    }
};

// A file of the test's own where the program wants a folder, for the lifetime of the object.
class ScopedFileInTheWay
{
  public:
    // Used where the program expects a folder: the trash info folder or the journal folder.
    explicit ScopedFileInTheWay(juce::File place) : file(std::move(place))
    {
        // deleteFile only removes an empty folder, so a folder with contents stays and placing the
        // file then fails.
        if (file.isDirectory())
            file.deleteFile();
        // Placed only if nothing is left at the path, its parent exists or was made, and the text
        // was written; otherwise the object does nothing and isActive reports false.
        placed = !file.exists() && file.getParentDirectory().createDirectory() && file.replaceWithText("in the way");
    }
    // Removes only what this object placed, so a file that was already there is never deleted.
    ~ScopedFileInTheWay()
    {
        if (placed)
            file.deleteFile();
    }
    // Callers skip or fail when false, since the refusal they wanted is not in force.
    bool isActive() const { return placed; }

  private:
    juce::File file;
    // Defaults false, so an object whose constructor bailed out leaves nothing to undo.
    bool placed = false;
};

// A file in the place that cannot be moved aside either, for the lifetime of the object.
class UnmovableFileInTheWay
{
  public:
    // Members are built in declaration order: the file is placed before it is made undeletable,
    // and on destruction the undeletable mark is lifted before the file is removed.
    explicit UnmovableFileInTheWay(const juce::File& place) : inTheWay(place), unmovable(place) {}
    // Both parts must hold; a file that can still be moved aside would not refuse the change.
    bool isActive() const { return inTheWay.isActive() && unmovable.isActive(); }

  private:
    ScopedFileInTheWay inTheWay;
    ScopedUndeletableFile unmovable;
};
} // namespace

// The whole save path: defaults offered, a library and a bank made with the plus buttons, then a
// save that lands in them.
TEST_F(PresetBarDialogsTest, SavesIntoANewLibraryAndBankMadeWithThePlusButtons)
{
    auto* dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog offers the name of the preset currently playing.
    EXPECT_EQ(dialog->getTextEditorContents("presetName"), bar->currentLocation.preset);
    // Starts in the "User" library until another is chosen.
    EXPECT_EQ(dialog->librarySelector.getText(), "User");

    // Opens the "New Library" prompt on top of the Save dialog; newest() returns that prompt, not
    // the Save dialog.
    dialog->librarySelector.addButton.onClick();
    auto* newLibrary = newest();
    ASSERT_NE(newLibrary, nullptr);
    EXPECT_EQ(newLibrary->getName(), "New Library");
    newLibrary->getTextEditor("libraryName")->setText("Keys");
    // Button 1 accepts the name; the new library is added to the dialog's list, and choose checks
    // that it is there.
    ASSERT_TRUE(browsertest::answer(newLibrary, 1));
    choose(dialog->librarySelector, "Keys");
    // A new library offers "Custom" as its bank.
    EXPECT_EQ(dialog->bankSelector.getText(), "Custom");

    dialog->bankSelector.addButton.onClick();
    ASSERT_NE(newest(), nullptr);
    newest()->getTextEditor("bankName")->setText("Soft");
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    choose(dialog->bankSelector, "Soft");

    // Leading and trailing spaces are dropped: the preset is saved and shown as "Felt Piano".
    dialog->getTextEditor("presetName")->setText("  Felt Piano ");
    ASSERT_TRUE(browsertest::answer(dialog, 1));

    // Saving closes the dialog and shows nothing else.
    EXPECT_EQ(newest(), nullptr);
    EXPECT_EQ(bar->currentLocation, PresetLocation("Keys", "Soft", "Felt Piano"));
    EXPECT_EQ(processor->currentPreset, bar->currentLocation);
    // The button reads "name (library/bank)".
    EXPECT_EQ(bar->presetButton.getButtonText(), "Felt Piano (Keys/Soft)");
    EXPECT_TRUE(browsertest::presetsOnDisk(*processor).contains("Keys|Soft|Felt Piano"));
    // The saved preset joins the list the arrows step through.
    EXPECT_TRUE(bar->presetList.contains(bar->currentLocation));
}

// The lists are read from the disk as the dialog opens: what another instance made since this
// one read the presets is offered.
TEST_F(PresetBarDialogsTest, TheSaveDialogOffersTheLibrariesAndBanksAnotherInstanceMade)
{
    // Another store makes the library and banks on disk; this processor's store is not reloaded,
    // so the dialog can only learn of them by reading the folders.
    PresetStore other;
    other.initialise(processor->factoryPresetDir, processor->userPresetDir);
    ASSERT_EQ(PresetSaver(other).createLibrary("Keys").outcome, PresetSaver::Outcome::saved);
    ASSERT_EQ(PresetSaver(other).createBank("Keys", "Soft").outcome, PresetSaver::Outcome::saved);
    ASSERT_EQ(PresetSaver(other).createBank("A", "Extra").outcome, PresetSaver::Outcome::saved);

    auto* dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(itemsOf(dialog->librarySelector.list).contains("Keys"));
    choose(dialog->librarySelector, "Keys");
    // "Custom" comes first, then the banks on disk; Keys holds only Soft.
    EXPECT_EQ(itemsOf(dialog->bankSelector.list), juce::StringArray({"Custom", "Soft"}));
    choose(dialog->librarySelector, "A");
    // Library A's own Bank is followed by the Extra the other store made.
    EXPECT_EQ(itemsOf(dialog->bankSelector.list), juce::StringArray({"Custom", "Bank", "Extra"}));
}

// A save over a name the bank holds asks first; refusing keeps the old patch, and accepting
// replaces it under the same id.
TEST_F(PresetBarDialogsTest, AsksBeforeOverwritingAndKeepsThePresetsId)
{
    bar->loadPreset({"A", "Bank", "Pad"});
    // The id of the stored preset, compared after the overwrite to show the file was replaced in
    // place, not made anew.
    const auto id = find("A", "Bank", "Pad")->uuid;
    // A volume different from Pad's 0.2, so the saved patch shows whether the overwrite happened.
    processor->synth.masterVolume.setValue(0.9f);

    auto* dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    choose(dialog->librarySelector, "A");
    choose(dialog->bankSelector, "Bank");
    ASSERT_TRUE(browsertest::answer(dialog, 1));
    auto* question = newest();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getName(), "Overwrite Preset");
    EXPECT_EQ(question->getMessage(), "A preset named 'Pad' already exists. Overwrite it?");
    // Button 0 declines; the stored patch still holds 0.2.
    ASSERT_TRUE(browsertest::answer(question, 0));
    EXPECT_FLOAT_EQ(static_cast<float>(patchOf(*find("A", "Bank", "Pad")).globalSettings["volume"]), 0.2f);

    dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    choose(dialog->librarySelector, "A");
    choose(dialog->bankSelector, "Bank");
    ASSERT_TRUE(browsertest::answer(dialog, 1));
    // Button 1 on the question accepts the overwrite.
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    EXPECT_EQ(find("A", "Bank", "Pad")->uuid, id);
    EXPECT_FLOAT_EQ(static_cast<float>(patchOf(*find("A", "Bank", "Pad")).globalSettings["volume"]), 0.9f);
    // Still four presets on disk: the overwrite added no file.
    EXPECT_EQ(browsertest::presetsOnDisk(*processor).size(), 4);

    // Two names that make one file name ask too, naming the preset that would be replaced.
    dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    choose(dialog->librarySelector, "A");
    choose(dialog->bankSelector, "Bank");
    // A slash in the typed name is the case where two names give one file name.
    dialog->getTextEditor("presetName")->setText("Lea/d");
    // The stored Lead is renamed in memory only, so the question must name the stored preset
    // ("Lea_d"), not what was typed.
    const_cast<Preset*>(find("A", "Bank", "Lead"))->metadata.name = "Lea_d";
    ASSERT_TRUE(browsertest::answer(dialog, 1));
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(newest()->getMessage(), "A preset named 'Lea_d' already exists. Overwrite it?");
    // Declined, so nothing is written and the stored preset stays as it was.
    ASSERT_TRUE(browsertest::answer(newest(), 0));
}

// Button 2 of the Save dialog opens the metadata editor, whose own buttons decide: 0 cancels and 1
// saves.
TEST_F(PresetBarDialogsTest, SetMetadataSavesWithTheEditorsFieldsAndCancelSavesNothing)
{
    auto* dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    // A name of spaces alone is offered as "Untitled" in the editor.
    dialog->getTextEditor("presetName")->setText("  ");
    ASSERT_TRUE(browsertest::answer(dialog, 2));
    auto* editor = dynamic_cast<MetadataEditorDialog*>(newest());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getTextEditorContents("presetName"), "Untitled");
    ASSERT_TRUE(browsertest::answer(editor, 0));
    // Cancelling the editor saves nothing, not even under the name the editor offered.
    EXPECT_EQ(find("User", "Custom", "Untitled"), nullptr);

    dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->getTextEditor("presetName")->setText("Bell");
    ASSERT_TRUE(browsertest::answer(dialog, 2));
    editor = dynamic_cast<MetadataEditorDialog*>(newest());
    ASSERT_NE(editor, nullptr);
    // The editor's name wins over the one typed in the Save dialog.
    editor->getTextEditor("presetName")->setText("Glass Bell");
    editor->getTextEditor("author")->setText("Ann");
    ASSERT_TRUE(browsertest::answer(editor, 1));

    const auto* saved = find("User", "Custom", "Glass Bell");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->metadata.author, "Ann");
    EXPECT_EQ(bar->currentLocation, PresetLocation("User", "Custom", "Glass Bell"));
}

// A save into a folder that cannot be written shows "Save Failed" and leaves the bar and processor
// on the preset that was playing.
TEST_F(PresetBarDialogsTest, AFailedSaveSaysSoAndKeepsTheCurrentPreset)
{
    bar->loadPreset({"A", "Bank", "Lead"});
    // Blocked after loading, so Lead is in memory while nothing under the user folder can be
    // written.
    blockUserFolder();

    auto* dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->getTextEditor("presetName")->setText("Lost");
    // The default location User/Custom lies under the blocked folder.
    ASSERT_TRUE(browsertest::answer(dialog, 1));

    auto* failure = newest();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->getName(), "Save Failed");
    EXPECT_EQ(bar->currentLocation, PresetLocation("A", "Bank", "Lead"));
    EXPECT_EQ(processor->currentPreset, PresetLocation("A", "Bank", "Lead"));
    EXPECT_EQ(bar->presetButton.getButtonText(), "Lead (A/Bank)");
    // The failed preset is not added to the store in memory either.
    EXPECT_EQ(find("User", "Custom", "Lost"), nullptr);
}

// A library and bank made with the plus buttons exist only in the dialog until a save succeeds; a
// failed save keeps neither in the store, on disk or in later dialogs.
TEST_F(PresetBarDialogsTest, ALibraryAndBankOfThePlusButtonsWhoseSaveFailedAreNotKept)
{
    // Snapshot of the user folder; compared after the failed save to show no folder for Keys or
    // its bank was left behind.
    const auto before = folderSnapshot(processor->userPresetDir);
    auto* dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->librarySelector.addButton.onClick();
    ASSERT_NE(newest(), nullptr);
    newest()->getTextEditor("libraryName")->setText("Keys");
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    choose(dialog->librarySelector, "Keys");
    dialog->bankSelector.addButton.onClick();
    ASSERT_NE(newest(), nullptr);
    newest()->getTextEditor("bankName")->setText("Bank L0");
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    choose(dialog->bankSelector, "Bank L0");
    // Snapshot image saved as a test artefact; nothing is asserted on it.
    uitest::saveArtefact(uitest::snapshot(*dialog), "browser-save-offered.png");
    // Offered in the dialog only: nothing reaches the store or the disk before the save.
    EXPECT_EQ(processor->presetStore.findLibrary("Keys"), nullptr);

    dialog->getTextEditor("presetName")->setText("Felt");
    {
        // A size limit of zero makes every write fail, only for the duration of the answer; it is
        // lifted before the alert is dismissed.
        ScopedFileSizeLimit full(0);
        ASSERT_TRUE(browsertest::answer(dialog, 1));
    }
    ASSERT_NE(newest(), nullptr);
    ASSERT_EQ(newest()->getName(), "Save Failed");
    ASSERT_TRUE(browsertest::answer(newest(), 1));

    // An empty string from changedPaths means no path was added, removed or changed.
    EXPECT_EQ(changedPaths(before, folderSnapshot(processor->userPresetDir)), "");
    EXPECT_EQ(processor->presetStore.findLibrary("Keys"), nullptr);
    // A fresh Save dialog reads the folders again, so neither name reappears from disk.
    dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(itemsOf(dialog->librarySelector.list).contains("Keys"));
    choose(dialog->librarySelector, "A");
    EXPECT_FALSE(itemsOf(dialog->bankSelector.list).contains("Bank L0"));
}

// An overwrite that fails part-way must leave the old file byte for byte, and the preset must
// still load from it.
TEST_F(PresetBarDialogsTest, OverwritingOnANearlyFullDiskSaysSoAndThePresetStillLoads)
{
    bar->loadPreset({"A", "Bank", "Pad"});
    // Pad's file and bytes are kept for a byte-wise comparison after the failed overwrite.
    const auto file = processor->userPresetDir.getChildFile("A.library/Bank.bank/Pad.preset");
    juce::MemoryBlock saved;
    ASSERT_TRUE(file.loadFileAsData(saved));
    processor->synth.masterVolume.setValue(0.9f);
    {
        // Half the old file's size: a write of the new version is cut short well before it is
        // whole.
        ScopedFileSizeLimit nearlyFull(saved.getSize() / 2);
        // The test is meaningless unless the limit took effect, so it stops here otherwise.
        ASSERT_TRUE(nearlyFull.isActive());
        auto* dialog = openSaveDialog();
        ASSERT_NE(dialog, nullptr);
        choose(dialog->librarySelector, "A");
        choose(dialog->bankSelector, "Bank");
        ASSERT_TRUE(browsertest::answer(dialog, 1));
        ASSERT_NE(newest(), nullptr);
        ASSERT_EQ(newest()->getName(), "Overwrite Preset");
        // Accepting the overwrite is what tries to write; the limit ends with this block, before
        // the results are read.
        ASSERT_TRUE(browsertest::answer(newest(), 1));
    }

    auto* failure = newest();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->getName(), "Save Failed");
    juce::MemoryBlock now;
    ASSERT_TRUE(file.loadFileAsData(now));
    // MemoryBlock equality compares size and contents.
    EXPECT_TRUE(now == saved);
    EXPECT_FLOAT_EQ(static_cast<float>(patchOf(*find("A", "Bank", "Pad")).globalSettings["volume"]), 0.2f);
    ASSERT_TRUE(browsertest::answer(failure, 1));

    // Loading another preset and then Pad again reloads Pad from the store, which shows its old
    // patch (0.2) is still what loads.
    bar->loadPreset({"A", "Bank", "Lead"});
    bar->loadPreset({"A", "Bank", "Pad"});
    EXPECT_EQ(bar->presetButton.getButtonText(), "Pad (A/Bank)");
    EXPECT_FLOAT_EQ(processor->synth.masterVolume.getValue(), 0.2f);
    EXPECT_TRUE(browsertest::presetsOnDisk(*processor).contains("A|Bank|Pad"));
}

// However the disk refuses an overwrite, and whether the dialogs are answered with clicks or keys,
// the user is told, and every preset file stays as it was.
TEST_F(PresetBarDialogsTest, AnOverwriteTheDiskRefusesAlwaysSaysSo)
{
    // Keys reach the dialogs as in the editor the bar lives in, which has JUCE read the events Xlib
    // already queued; without it a Return sent to a dialog is lost in most runs.
    const QueuedWindowEvents windowEvents;
    // Pad is large enough that a change's journal fits where half of its bytes do not; Lead lies in
    // a file of another name, which saving it under its name sends to the trash.
    const auto bank = processor->userPresetDir.getChildFile("A.library/Bank.bank");
    const auto pad = bank.getChildFile("Pad.preset");
    auto large = Preset::readFromFile(pad);
    large.metadata.description = juce::String::repeatedString("A slow pad. ", 400);
    ASSERT_TRUE(large.writeToFile(pad));
    ASSERT_TRUE(bank.getChildFile("Lead.preset").moveFileTo(bank.getChildFile("Old Lead.preset")));
    processor->presetStore.reload();
    // Half of Pad's enlarged file, as a file size limit; the comment above explains why the
    // enlarged size matters.
    const auto halfOfPad = static_cast<rlim_t>(pad.getSize() / 2);

    struct Refusal
    {
        // Text for the trace, naming how the disk refuses.
        const char* what;
        // The preset saved over; Lead exercises the old file moving to the trash.
        const char* preset;
        // Keeps the disk refusing for as long as it lives; null where this machine cannot.
        std::function<std::shared_ptr<void>()> begin;
    };
    // Hands back the helper as an owner only if it took effect, so a null result means this
    // machine could not make the disk refuse.
    const auto active = [](auto scoped) -> std::shared_ptr<void>
    { return scoped->isActive() ? std::shared_ptr<void>(std::move(scoped)) : nullptr; };
    // Each entry starts its refusal lazily in the loop, so only one is in force at a time and each
    // is undone before the next.
    const Refusal refusals[] = {
        {"a full disk: not even the change's journal is written", "Pad",
         [&] { return active(std::make_shared<ScopedFileSizeLimit>(0)); }},
        {"no folder for the change's journal: a file in its place that cannot be moved aside", "Pad",
         [&] { return active(std::make_shared<UnmovableFileInTheWay>(processor->presetStore.journalFolder())); }},
        {"the preset's new bytes cut short", "Pad",
         [&] { return active(std::make_shared<ScopedFileSizeLimit>(halfOfPad)); }},
        // An immutable folder takes no new file: the checked writer's temporary one cannot be made.
        {"no new file in the bank folder", "Pad",
         [&] { return active(std::make_shared<ScopedUndeletableFile>(bank)); }},
        {"the old file cannot go to the trash", "Lead",
         [&] { return active(std::make_shared<ScopedFileInTheWay>(home.trashInfo())); }},
    };

    // A volume that differs from every stored one, so any overwrite that did get through would
    // change the bytes on disk.
    processor->synth.masterVolume.setValue(0.9f);
    // Every refusal is tried twice: answered with clicks, then with keys.
    for (const auto& refusal : refusals)
        for (const bool byKey : {false, true})
        {
            SCOPED_TRACE(std::string(refusal.what) + (byKey ? ", answered with keys" : ", answered with clicks"));
            // Snapshot of the whole presets folder, journals and lock file included, not only the
            // user presets.
            const auto before = folderSnapshot(home.presets());
            {
                // The refusal lives only in this block; the failure alert is read after it ends,
                // so the snapshot comparison and the OK press run with the disk writable again.
                const auto refusing = refusal.begin();
                if (refusing == nullptr)
                    continue; // A superuser that may not mark a folder immutable cannot make it refuse.
                // A new Save dialog each round; the last round's dialogs were all closed by press.
                auto* dialog = openSaveDialog();
                ASSERT_NE(dialog, nullptr);
                choose(dialog->librarySelector, "A");
                choose(dialog->bankSelector, "Bank");
                dialog->getTextEditor("presetName")->setText(refusal.preset);
                press(dialog, "Save", byKey);
                ASSERT_NE(newest(), nullptr);
                ASSERT_EQ(newest()->getName(), "Overwrite Preset");
                press(newest(), "Overwrite", byKey);
            }

            auto* failure = newest();
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(failure->getName(), "Save Failed");
            // Nothing under the presets folder changed: no partial file, journal or temporary file
            // remains.
            EXPECT_EQ(changedPaths(before, folderSnapshot(home.presets())), "");
            press(failure, "OK", byKey);
        }
    // Checked once after all rounds: no refusal sent a file to the trash, including Lead's renamed
    // file.
    EXPECT_EQ(filesInTheTrash(), 0);
}

// A metadata edit that cannot be written changes nothing on disk or in memory, and "OK" on the
// alert brings back the editor with what was typed.
TEST_F(PresetBarDialogsTest, AnEditThatCannotBeWrittenLeavesThePresetAsItIsOnDisk)
{
    bar->loadPreset({"A", "Bank", "Lead"});
    const auto before = folderSnapshot(processor->userPresetDir);
    {
        // 64 bytes is far smaller than any preset file, so the rewrite of Lead fails.
        ScopedFileSizeLimit full(64);
        ASSERT_TRUE(full.isActive());
        bar->editButton.onClick();
        auto* editor = newest();
        ASSERT_NE(editor, nullptr);
        editor->getTextEditor("presetName")->setText("Lead Renamed");
        editor->getTextEditor("author")->setText("Ann");
        // Accepting the edit tries the write while the limit is in force.
        ASSERT_TRUE(browsertest::answer(editor, 1));
    }

    auto* failure = newest();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->getName(), "Save Failed");
    // The alert names the preset by its old name, since the rename did not happen.
    EXPECT_EQ(failure->getMessage(),
              "Could not save the metadata of 'Lead'.\nCheck that the preset folder is writable and that the disk is "
              "not full.");
    uitest::saveArtefact(uitest::snapshot(*failure), "browser-edit-save-failed.png");
    EXPECT_EQ(bar->currentLocation, PresetLocation("A", "Bank", "Lead"));
    EXPECT_EQ(processor->currentPreset, bar->currentLocation);
    EXPECT_EQ(bar->presetButton.getButtonText(), "Lead (A/Bank)");
    // Neither the new name nor the author reached the store in memory.
    EXPECT_EQ(find("A", "Bank", "Lead Renamed"), nullptr);
    ASSERT_NE(find("A", "Bank", "Lead"), nullptr);
    EXPECT_EQ(find("A", "Bank", "Lead")->metadata.author, "");
    EXPECT_EQ(changedPaths(before, folderSnapshot(processor->userPresetDir)), "");

    // "OK" offers what was typed again; cancelled, none of it is kept.
    ASSERT_TRUE(browsertest::answer(failure, 1));
    // The editor shown again after "OK" on the failure alert.
    auto* editor = newest();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getTextEditorContents("presetName"), "Lead Renamed");
    EXPECT_EQ(editor->getTextEditorContents("author"), "Ann");
    uitest::saveArtefact(uitest::snapshot(*editor), "browser-metadata-offered-again.png");
    // Cancelling this second editor keeps none of the typed text.
    ASSERT_TRUE(browsertest::answer(editor, 0));
    // A fresh editor reads the preset again, showing the old name and the empty author.
    bar->editButton.onClick();
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(newest()->getTextEditorContents("presetName"), "Lead");
    EXPECT_EQ(newest()->getTextEditorContents("author"), "");
    ASSERT_TRUE(browsertest::answer(newest(), 0));
}

// A delete that cannot be written keeps B's Pad in the store, on disk and playing.
TEST_F(PresetBarDialogsTest, ADeleteThatCannotBeWrittenKeepsThePresetCurrent)
{
    bar->loadPreset({"B", "Bank", "Pad"});
    const auto before = folderSnapshot(processor->userPresetDir);
    bar->deleteButton.onClick();
    {
        ScopedFileSizeLimit full(0);
        ASSERT_TRUE(full.isActive());
        // Button 1 confirms the delete while every write fails.
        ASSERT_TRUE(browsertest::answer(newest(), 1));
    }

    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(newest()->getName(), "Delete Failed");
    EXPECT_NE(find("B", "Bank", "Pad"), nullptr);
    EXPECT_EQ(changedPaths(before, folderSnapshot(processor->userPresetDir)), "");
    EXPECT_EQ(bar->currentLocation, PresetLocation("B", "Bank", "Pad"));
    EXPECT_EQ(processor->currentPreset, bar->currentLocation);
    // B's Pad's volume (0.4) is still what plays; the bar did not move on to another preset.
    EXPECT_FLOAT_EQ(processor->synth.masterVolume.getValue(), 0.4f);
}

// While another holder has the presets' lock, each of save, delete and edit shows "Presets Busy"
// and writes nothing.
TEST_F(PresetBarDialogsTest, ASaveDeleteOrEditWhileAnotherInstanceIsChangingThePresetsSaysTheyAreBusyAndChangesNothing)
{
    bar->loadPreset({"A", "Bank", "Lead"});
    const auto before = folderSnapshot(processor->userPresetDir);
    // Limits how long the lock is waited for to 100 ms while this object lives.
    const ScopedLockWait shortWait(std::chrono::milliseconds(100));
    // Takes the lock on the folder above the user presets and holds it for the test's whole body.
    const PresetsHeldElsewhere held(processor->userPresetDir.getParentDirectory());
    ASSERT_TRUE(held.isHeld());
    // The alert, dismissed; false when there was none.
    const auto busyWasSaid = [this](const char* artefact)
    {
        auto* alert = newest();
        // Any other dialog, or none, counts as no busy alert.
        if (alert == nullptr || alert->getName() != "Presets Busy")
            return false;
        EXPECT_EQ(alert->getMessage(),
                  "Another instance of Morvane is changing the presets.\nNothing was changed; try again in a moment.");
        // Only the first alert is saved as an image; the later calls pass null.
        if (artefact != nullptr)
            uitest::saveArtefact(uitest::snapshot(*alert), artefact);
        return browsertest::answer(alert, 1);
    };

    auto* dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->getTextEditor("presetName")->setText("Felt");
    ASSERT_TRUE(browsertest::answer(dialog, 1));
    ASSERT_TRUE(busyWasSaid("browser-presets-busy.png"));

    bar->deleteButton.onClick();
    // Confirms the delete question; the busy alert follows instead of a delete.
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    ASSERT_TRUE(busyWasSaid(nullptr));

    // "OK" offers what was typed again, as for an edit that could not be written.
    bar->editButton.onClick();
    ASSERT_NE(newest(), nullptr);
    newest()->getTextEditor("author")->setText("Ann");
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    // After the busy alert, the editor is shown again with the typed author.
    ASSERT_TRUE(busyWasSaid(nullptr));
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(newest()->getTextEditorContents("author"), "Ann");
    // Cancelled, so the edit is never retried.
    ASSERT_TRUE(browsertest::answer(newest(), 0));

    EXPECT_EQ(changedPaths(before, folderSnapshot(processor->userPresetDir)), "");
    EXPECT_EQ(bar->currentLocation, PresetLocation("A", "Bank", "Lead"));
    EXPECT_EQ(find("User", "Custom", "Felt"), nullptr);
}

// A change that was cut short and cannot be undone at the next read is reported by the bar once,
// at its next action.
TEST_F(PresetBarDialogsTest, WhatAStartCouldNotPutBackIsToldOnceTheNextTimeTheBarActs)
{
    // Another instance's change of "Lead", cut short once written; the file cannot be replaced
    // when this instance reads the presets again.
    const auto lead = processor->userPresetDir.getChildFile("A.library/Bank.bank/Lead.preset");
    // The journal folder of the processor's store, which a FileTransaction writes its journal
    // into.
    const auto journals = processor->presetStore.journalFolder();
    // The change runs in a child process that ends with _exit, which skips C++ destructors, so the
    // transaction is left unfinished on disk.
    const auto child = ::fork();
    if (child == 0)
    {
        // Writing Lead through the transaction keeps a copy of the old file beside it and journals
        // the change.
        FileTransaction change(journals);
        ::_exit(change.writeFile(lead, "cut short", 9) ? 0 : 1);
    }
    // The exit status tells whether the child's write succeeded: 0 for success, 1 for failure.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The kept copy of the old Lead is the one file matching ".kept-*.tmp" in the bank folder; its
    // path must appear in the alert.
    const auto kept = lead.getParentDirectory().findChildFiles(juce::File::findFiles, false, ".kept-*.tmp");
    ASSERT_EQ(kept.size(), 1);
    // Lead made unreplaceable, so putting the kept copy back over it fails when the store reads
    // the presets again.
    const ScopedUndeletableFile stuck(lead);
    if (!stuck.isActive())
        GTEST_SKIP() << "the preset cannot be made unreplaceable here";

    // Reloading meets the journal and fails to restore Lead; the alert waits until the bar next
    // acts.
    processor->presetStore.reload();
    // The next arrow is the action that shows the pending alert.
    bar->nextButton.onClick();
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(newest()->getName(), "Presets Not Restored");
    EXPECT_EQ(newest()->getMessage(), "A change to the presets that was cut short could not be undone whole; it will "
                                      "be tried again at the next start.\n'Lead.preset' could not be put back; it "
                                      "lies at '" +
                                          kept[0].getFullPathName() + "'.");
    uitest::saveArtefact(uitest::snapshot(*newest()), "browser-presets-not-restored.png");
    ASSERT_TRUE(browsertest::answer(newest(), 1));

    // A second reload that still cannot restore shows nothing more.
    processor->presetStore.reload();
    bar->nextButton.onClick();
    EXPECT_EQ(newest(), nullptr);
}

// Delete asks first; cancelling keeps the preset, and confirming moves it to the trash and moves
// the bar to Factory's Init.
TEST_F(PresetBarDialogsTest, DeleteRemovesTheCurrentPresetOnlyAfterMovingOn)
{
    bar->loadPreset({"B", "Bank", "Pad"});
    bar->deleteButton.onClick();
    auto* question = newest();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getMessage(), "Are you sure you want to delete 'Pad'?");
    // Button 0 cancels.
    ASSERT_TRUE(browsertest::answer(question, 0));
    EXPECT_NE(find("B", "Bank", "Pad"), nullptr);

    bar->deleteButton.onClick();
    ASSERT_TRUE(browsertest::answer(newest(), 1));

    // B's Pad is gone (to the trash); A's Pad, first of that name, stays.
    EXPECT_EQ(find("B", "Bank", "Pad"), nullptr);
    EXPECT_NE(find("A", "Bank", "Pad"), nullptr);
    // The deleted file lands in the trash under its own file name.
    EXPECT_TRUE(home.trashFiles().getChildFile("Pad.preset").existsAsFile());
    EXPECT_FALSE(browsertest::presetsOnDisk(*processor).contains("B|Bank|Pad"));
    // After the delete, bar and processor are on Factory/Default/Init.
    EXPECT_EQ(bar->currentLocation, PresetLocation("Factory", "Default", "Init"));
    EXPECT_EQ(processor->currentPreset, bar->currentLocation);
}

// Delete refuses Init and factory presets, and refuses a preset changed or removed on disk between
// the question and the answer.
TEST_F(PresetBarDialogsTest, DeleteRefusesInitAndFactoryPresetsAndPresetsGoneMeanwhile)
{
    // Presets on disk before; the end of the test expects only B's Pad missing from it.
    const auto before = browsertest::presetsOnDisk(*processor);

    bar->loadPreset({"Factory", "Default", "Init"});
    bar->deleteButton.onClick();
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(newest()->getMessage(), "Cannot delete the Init preset.");
    ASSERT_TRUE(browsertest::answer(newest(), 1));

    auto& factory = *processor->presetStore.findLibrary("Factory");
    // The factory preset is added in memory only, which is enough for the bar to refuse deleting
    // it.
    factory.findBank("Default")->presets.add(preset("Piano"));
    bar->loadPreset({"Factory", "Default", "Piano"});
    bar->deleteButton.onClick();
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(newest()->getName(), "Cannot Delete");
    EXPECT_EQ(newest()->getMessage(), "Cannot delete factory presets.");
    ASSERT_TRUE(browsertest::answer(newest(), 1));

    // Changed on disk (another instance saved over it) between the question and the answer: it
    // stays as the other instance wrote it, and nothing else is deleted.
    bar->loadPreset({"B", "Bank", "Pad"});
    bar->deleteButton.onClick();
    // B's Pad file, rewritten by hand after the question opens, to stand for another instance's
    // save.
    const auto padFile = processor->userPresetDir.getChildFile("B.library/Bank.bank/Pad.preset");
    auto theirs = Preset::readFromFile(padFile);
    theirs.metadata.author = "Other instance";
    ASSERT_TRUE(theirs.writeToFile(padFile));
    // The other instance's bytes, compared after the refused delete.
    const auto theirText = padFile.loadFileAsString();
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(newest()->getName(), "Preset Changed");
    EXPECT_EQ(newest()->getMessage(), presetChangedText("Pad"));
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    EXPECT_EQ(padFile.loadFileAsString(), theirText);
    EXPECT_EQ(find("B", "Bank", "Pad")->metadata.author, "Other instance");

    // Gone from disk meanwhile: nothing else is deleted.
    bar->deleteButton.onClick();
    // The file vanishes while the question is open; confirming then finds nothing to delete.
    ASSERT_TRUE(padFile.deleteFile());
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(newest()->getName(), "Preset Not Found");
    EXPECT_NE(find("A", "Bank", "Pad"), nullptr);
    // The store drops B's Pad once it is gone from disk, while the bar stays on it.
    EXPECT_EQ(find("B", "Bank", "Pad"), nullptr);
    EXPECT_EQ(bar->currentLocation, PresetLocation("B", "Bank", "Pad"));
    auto left = before;
    // removeString drops every entry equal to "B|Bank|Pad".
    left.removeString("B|Bank|Pad");
    EXPECT_EQ(browsertest::presetsOnDisk(*processor), left);
}

// Two preset files may share a name and id; delete removes the file of the row that was loaded,
// not another of the same name.
TEST_F(PresetBarDialogsTest, DeleteActsOnTheFileOfTheRowThatWasLoaded)
{
    // A preset file copied by hand keeps its name and id: two rows of one name.
    const auto bank = processor->userPresetDir.getChildFile("A.library/Bank.bank");
    // The copy keeps Pad's metadata, so the store lists two presets named Pad in A's bank.
    ASSERT_TRUE(bank.getChildFile("Pad.preset").copyFileTo(bank.getChildFile("Pad copy.preset")));
    processor->presetStore.reload();
    juce::Array<PresetLocation> rows;
    // Locations compare equal on library, bank and name here, as two rows with different files
    // both match one location.
    for (const auto& row : presetnavigation::buildList(processor->presetStore))
        if (row == PresetLocation("A", "Bank", "Pad"))
            rows.add(row);
    ASSERT_EQ(rows.size(), 2);

    // The second row is deleted first, then the first; after the first delete the other file still
    // lists A's Pad, after the second none does.
    for (const auto& row : {rows[1], rows[0]})
    {
        bar->loadPreset(row);
        // The processor records which file it loaded, and delete acts on that file.
        EXPECT_EQ(processor->currentPreset.file, row.file);
        bar->deleteButton.onClick();
        ASSERT_TRUE(browsertest::answer(newest(), 1));
        EXPECT_FALSE(row.file.exists());
        EXPECT_EQ(browsertest::presetsOnDisk(*processor).contains("A|Bank|Pad"), row.file == rows[1].file);
    }
}

// Delete acts on the preset as the user loaded it: a version another instance saved since then
// stays, however the preset was loaded, also once the editor was closed and opened again.
TEST_F(PresetBarDialogsTest, DeleteLeavesAVersionSavedElsewhereSinceThePresetWasLoaded)
{
    const auto lead = processor->userPresetDir.getChildFile("A.library/Bank.bank/Lead.preset");
    // Another store saves over Lead with this volume after Lead was loaded; delete must then
    // refuse, leave every file as the other saved it and trash nothing.
    const auto refusedAfterTheirSave = [&](float volume)
    {
        saveOverElsewhere("Lead", volume);
        // Snapshot after their save, so the check below covers only what the delete might do.
        const auto theirs = folderSnapshot(home.presets());
        bar->deleteButton.onClick();
        ASSERT_TRUE(browsertest::answer(newest(), 1));
        ASSERT_NE(newest(), nullptr);
        EXPECT_EQ(newest()->getName(), "Preset Changed");
        EXPECT_EQ(newest()->getMessage(), presetChangedText("Lead"));
        ASSERT_TRUE(browsertest::answer(newest(), 1));
        EXPECT_EQ(changedPaths(theirs, folderSnapshot(home.presets())), "");
        EXPECT_EQ(filesInTheTrash(), 0);
        // The store holds their patch, identified by its volume.
        EXPECT_FLOAT_EQ(static_cast<float>(storebuilder::patchOf(*find("A", "Bank", "Lead")).globalSettings["volume"]),
                        volume);
    };

    {
        SCOPED_TRACE("loaded in the bar");
        bar->loadPreset({"A", "Bank", "Lead"});
        refusedAfterTheirSave(0.5f);
    }
    {
        SCOPED_TRACE("loaded from a row of the browser window");
        bar->presetButton.onClick();
        ASSERT_TRUE(browsertest::clickPresetRow(bar->browserWindow->getContent(), "Lead"));
        refusedAfterTheirSave(0.6f);
    }
    {
        SCOPED_TRACE("the editor closed and opened again");
        // A fresh bar stands for the editor closed and opened again; it still remembers the
        // version loaded, through the processor.
        bar = std::make_unique<PresetBrowser>(processor.get(), nullptr);
        refusedAfterTheirSave(0.7f);
    }

    // A state the host restored names the preset only: the version on disk when Delete is pressed goes.
    juce::MemoryBlock state;
    // The state saved and restored through the processor names only the preset, not a version of
    // it.
    processor->getStateInformation(state);
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    bar->deleteButton.onClick();
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    // No question about changes: the preset on disk is deleted outright.
    EXPECT_EQ(newest(), nullptr);
    EXPECT_FALSE(lead.exists());
    EXPECT_TRUE(home.trashFiles().getChildFile("Lead.preset").existsAsFile());
}

// What this instance wrote itself (a new preset, one saved over, one renamed) is the version it
// knows: Delete right after deletes it.
TEST_F(PresetBarDialogsTest, APresetSavedOrEditedHereIsDeletedAtOnce)
{
    // Saves from the dialog into A's Bank; asked says an overwrite question follows, which is
    // accepted.
    const auto saveFromTheDialog = [this](const juce::String& name, bool asked)
    {
        auto* dialog = openSaveDialog();
        ASSERT_NE(dialog, nullptr);
        choose(dialog->librarySelector, "A");
        choose(dialog->bankSelector, "Bank");
        dialog->getTextEditor("presetName")->setText(name);
        ASSERT_TRUE(browsertest::answer(dialog, 1));
        if (asked)
        {
            ASSERT_TRUE(browsertest::answer(newest(), 1));
        }
    };
    // Three ways this instance writes a preset itself; each must leave that file deletable without
    // a "Preset Changed" alert.
    const std::pair<const char*, std::function<void()>> writes[] = {
        {"saved new", [&] { saveFromTheDialog("Fresh", false); }},
        {"saved over",
         [&]
         {
             bar->loadPreset({"A", "Bank", "Pad"});
             saveFromTheDialog("Pad", true);
         }},
        {"renamed",
         [&]
         {
             bar->loadPreset({"A", "Bank", "Lead"});
             bar->editButton.onClick();
             ASSERT_NE(newest(), nullptr);
             newest()->getTextEditor("presetName")->setText("Lead Renamed");
             ASSERT_TRUE(browsertest::answer(newest(), 1));
         }},
    };

    for (const auto& [what, write] : writes)
    {
        SCOPED_TRACE(what);
        write();
        // Each write must end without any dialog left open.
        ASSERT_EQ(newest(), nullptr);
        // The file the processor now records as current, which the delete must remove.
        const auto file = processor->currentPreset.file;
        ASSERT_TRUE(file.existsAsFile());
        bar->deleteButton.onClick();
        ASSERT_TRUE(browsertest::answer(newest(), 1));
        EXPECT_EQ(newest(), nullptr);
        EXPECT_FALSE(file.exists());
        // The trash keeps the deleted file's own name.
        EXPECT_TRUE(home.trashFiles().getChildFile(file.getFileName()).existsAsFile());
    }
}

// Edit writes new metadata and renames the preset's file; the patch goes with it.
TEST_F(PresetBarDialogsTest, EditRenamesTheChosenPresetOnDisk)
{
    bar->loadPreset({"B", "Bank", "Pad"});
    bar->editButton.onClick();
    auto* editor = dynamic_cast<MetadataEditorDialog*>(newest());
    ASSERT_NE(editor, nullptr);
    editor->getTextEditor("presetName")->setText("Warm Pad");
    editor->getTextEditor("author")->setText("Bo");
    ASSERT_TRUE(browsertest::answer(editor, 1));

    // The bar follows the rename.
    EXPECT_EQ(bar->currentLocation, PresetLocation("B", "Bank", "Warm Pad"));
    EXPECT_EQ(bar->presetButton.getButtonText(), "Warm Pad (B/Bank)");
    EXPECT_EQ(find("B", "Bank", "Warm Pad")->metadata.author, "Bo");
    // The file is written whole: its patch goes with the new metadata.
    EXPECT_FLOAT_EQ(static_cast<float>(patchOf(*find("B", "Bank", "Warm Pad")).globalSettings["volume"]), 0.4f);
    // A's Pad, of the same old name in another library, is untouched.
    EXPECT_EQ(find("A", "Bank", "Pad")->metadata.author, "");
    const auto disk = browsertest::presetsOnDisk(*processor);
    // On disk B's Pad is replaced by Warm Pad, while A's Pad stays.
    EXPECT_TRUE(disk.contains("B|Bank|Warm Pad") && disk.contains("A|Bank|Pad") && !disk.contains("B|Bank|Pad"));

    // Cancel leaves it as it was.
    bar->editButton.onClick();
    ASSERT_NE(newest(), nullptr);
    newest()->getTextEditor("presetName")->setText("Other");
    // Button 0 cancels, so "Other" is never written.
    ASSERT_TRUE(browsertest::answer(newest(), 0));
    EXPECT_NE(find("B", "Bank", "Warm Pad"), nullptr);
}

// A rename onto a name the bank holds is refused; the editor comes back with what was typed, and
// another name then saves.
TEST_F(PresetBarDialogsTest, EditRefusesANameTheBankAlreadyHoldsAndKeepsWhatWasTyped)
{
    bar->loadPreset({"A", "Bank", "Lead"});
    const auto before = browsertest::presetsOnDisk(*processor);
    bar->editButton.onClick();
    auto* editor = dynamic_cast<MetadataEditorDialog*>(newest());
    ASSERT_NE(editor, nullptr);
    editor->getTextEditor("presetName")->setText("Pad");
    editor->getTextEditor("author")->setText("Bo");
    // "Pad" is already in A's Bank.
    ASSERT_TRUE(browsertest::answer(editor, 1));

    auto* refusal = newest();
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->getName(), "Cannot Rename");
    EXPECT_EQ(refusal->getMessage(), "A preset named 'Pad' already exists in this bank. Choose another name.");
    // Nothing on disk changed, so neither the rename nor the author was written.
    EXPECT_EQ(browsertest::presetsOnDisk(*processor), before);
    EXPECT_EQ(find("A", "Bank", "Lead")->metadata.author, "");
    EXPECT_EQ(bar->currentLocation, PresetLocation("A", "Bank", "Lead"));

    // The editor comes back with what was typed; another name goes through.
    ASSERT_TRUE(browsertest::answer(refusal, 1));
    editor = dynamic_cast<MetadataEditorDialog*>(newest());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getTextEditorContents("presetName"), "Pad");
    EXPECT_EQ(editor->getTextEditorContents("author"), "Bo");
    editor->getTextEditor("presetName")->setText("Lead 2");
    ASSERT_TRUE(browsertest::answer(editor, 1));
    EXPECT_EQ(find("A", "Bank", "Lead 2")->metadata.author, "Bo");
    EXPECT_EQ(bar->currentLocation, PresetLocation("A", "Bank", "Lead 2"));
    // The save goes through with no dialog left open.
    EXPECT_EQ(newest(), nullptr);
}

// Edit refuses factory presets, offers nothing for Init, and writes nothing when the preset's file
// went while the editor was open.
TEST_F(PresetBarDialogsTest, EditRefusesFactoryPresetsAndWritesNothingForAPresetGoneMeanwhile)
{
    auto& factory = *processor->presetStore.findLibrary("Factory");
    // Added to the factory bank in memory only, enough for the bar to refuse editing it.
    factory.findBank("Default")->presets.add(preset("Piano"));
    bar->loadPreset({"Factory", "Default", "Piano"});
    bar->editButton.onClick();
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(newest()->getName(), "Cannot Edit");
    EXPECT_EQ(newest()->getMessage(), "Cannot edit factory presets.");
    ASSERT_TRUE(browsertest::answer(newest(), 1));

    bar->loadPreset({"Factory", "Default", "Init"});
    bar->editButton.onClick();
    // Init has no dialog at all, not even a refusal.
    EXPECT_EQ(newest(), nullptr);

    auto before = browsertest::presetsOnDisk(*processor);
    // The expected list is the current one without Lead, whose file is deleted below.
    before.removeString("A|Bank|Lead");
    bar->loadPreset({"A", "Bank", "Lead"});
    bar->editButton.onClick();
    // Deleted after the editor opened, so the file is gone when the edit is confirmed.
    ASSERT_TRUE(processor->userPresetDir.getChildFile("A.library/Bank.bank/Lead.preset").deleteFile());
    ASSERT_NE(newest(), nullptr);
    newest()->getTextEditor("presetName")->setText("Renamed");
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(newest()->getName(), "Preset Not Found");
    // No file was written for "Renamed".
    EXPECT_EQ(browsertest::presetsOnDisk(*processor), before);
    EXPECT_EQ(bar->currentLocation, PresetLocation("A", "Bank", "Lead"));
}

// A preset whose head reads but whose patch does not (its file cut short) is listed; loading it,
// from the bar or from the browser window, says so there and the playing patch stays.
TEST_F(PresetBarDialogsTest, APresetWhosePatchCannotBeReadIsListedAndRefusedWhereItIsLoaded)
{
    // The damaged preset sits in A's Bank among the healthy ones, so the arrows from Lead reach
    // it.
    const auto broken = writeDamaged("Lead Broken");
    ASSERT_TRUE(broken.existsAsFile());
    const PresetLocation lead("A", "Bank", "Lead");
    bar->loadPreset(lead);
    // Captures the playing patch from the processor's registry, compared after both failed loads.
    PresetData playing;
    playing.capture(&processor->registry);

    // The same text is expected from the bar's alert and from the window's alert.
    const juce::String unreadable{
        "Could not load the preset 'Lead Broken'.\nIts file is damaged, cut short or too large."};
    bar->nextPreset();
    // The damaged preset is in the arrows' list even though it does not load.
    EXPECT_TRUE(bar->presetList.contains(PresetLocation("A", "Bank", "Lead Broken")));
    auto* failure = newest();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->getName(), "Load Failed");
    EXPECT_EQ(failure->getMessage(), unreadable);
    uitest::saveArtefact(uitest::snapshot(*failure), "browser-load-unreadable.png");
    ASSERT_TRUE(browsertest::answer(failure, 1));

    bar->presetButton.onClick();
    auto& content = bar->browserWindow->getContent();
    // The row carries the damaged file, so the window loads that file.
    content.loadPresetOfRow({"A", "Bank", "Lead Broken", broken});
    // The window has its own dialog stack; its alert is found there, not in the bar's.
    auto* inWindow = content.dialogs.newest();
    ASSERT_NE(inWindow, nullptr);
    EXPECT_EQ(inWindow->getName(), "Load Failed");
    EXPECT_EQ(inWindow->getMessage(), unreadable);
    ASSERT_TRUE(browsertest::answer(inWindow, 1));

    EXPECT_EQ(bar->currentLocation, lead);
    EXPECT_EQ(processor->currentPreset, lead);
    // Lead's volume, 0.3, still plays.
    EXPECT_FLOAT_EQ(processor->synth.masterVolume.getValue(), 0.3f);
    PresetData still;
    still.capture(&processor->registry);
    // Comparing the XML of both captures checks the whole patch, not only the volume.
    EXPECT_EQ(still.toValueTree().toXmlString(), playing.toValueTree().toXmlString());
}

// Something other than a file where the preset folder's lock file goes (a link, here) is moved
// aside, unfollowed, and the save goes on; what cannot be moved keeps every change out, and the
// alert names it rather than the folder's permissions.
TEST_F(PresetBarDialogsTest, ASaveMovesAsideWhatLiesAtTheLockFileAndNamesWhatCannotBeMoved)
{
    // Where the presets folder's lock file is kept.
    const auto lockFile = PresetRootLock::fileOf(home.presets());
    const auto elsewhere = home.folder().getChildFile("elsewhere.txt");
    ASSERT_TRUE(elsewhere.replaceWithText("keep"));
    // A link to a file outside the presets folder stands where the lock file should be.
    ASSERT_TRUE(elsewhere.createSymbolicLink(lockFile, true));
    bar->savePreset("Fresh", "A", "Bank", nullptr);
    EXPECT_EQ(newest(), nullptr);
    EXPECT_NE(find("A", "Bank", "Fresh"), nullptr);
    // The link is moved aside to ".lock.unreadable", still a link.
    EXPECT_TRUE(home.presets().getChildFile(".lock.unreadable").isSymbolicLink());
    // The link was not followed: the file it points at keeps its text.
    EXPECT_EQ(elsewhere.loadFileAsString(), "keep");

    // A folder now takes the lock file's place and is made undeletable, so it cannot be moved
    // aside either.
    ASSERT_TRUE(lockFile.createDirectory());
    const ScopedUndeletableFile unmovable(lockFile);
    if (!unmovable.isActive())
        GTEST_SKIP() << "the folder cannot be made unmovable here";
    const auto before = folderSnapshot(home.presets());
    // With the lock place blocked, this save fails.
    bar->savePreset("Stuck", "A", "Bank", nullptr);
    auto* failure = newest();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->getName(), "Save Failed");
    // The alert names the path in the way rather than the folder's permissions.
    EXPECT_EQ(failure->getMessage(), "Could not save the preset 'Stuck'.\n'" + lockFile.getFullPathName() +
                                         "' is not a file and could not be moved aside; remove it, then try again.");
    uitest::saveArtefact(uitest::snapshot(*failure), "preset-bar-lock-in-the-way.png");
    ASSERT_TRUE(browsertest::answer(failure, 1));
    // The whole presets folder is as it was before the failed save.
    EXPECT_EQ(folderSnapshot(home.presets()), before);
}

// A step onto a preset that does not load says so once and keeps the playing patch, and still
// moves the arrows on: the next press, either way, goes past it.
TEST_F(PresetBarDialogsTest, TheArrowsStepPastAPresetThatDoesNotLoad)
{
    // The damaged preset is written between Lead and Pad in the list, which the step table relies
    // on.
    ASSERT_TRUE(writeDamaged("Lead Broken").existsAsFile());
    const PresetLocation lead("A", "Bank", "Lead");
    const PresetLocation pad("A", "Bank", "Pad");
    // Start on Lead, at 0.3.
    bar->loadPreset(lead);

    // Each row: the arrow pressed, whether it shows an alert, where bar and processor then stand
    // and the volume playing.
    const struct
    {
        const char* step;
        void (PresetBrowser::*press)();
        bool fails;
        PresetLocation current;
        float volume;
    } steps[] = {
        {"> onto the damaged preset", &PresetBrowser::nextPreset, true, lead, 0.3f},
        {"> past it", &PresetBrowser::nextPreset, false, pad, 0.2f},
        {"< onto the damaged preset", &PresetBrowser::previousPreset, true, pad, 0.2f},
        {"< past it", &PresetBrowser::previousPreset, false, lead, 0.3f},
    };
    // The rows run in order, each from where the last left: > fails and stays on Lead, > again
    // lands on Pad, < fails and stays on Pad, < again lands on Lead.
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.step);
        ((*bar).*step.press)();
        // A failed step shows exactly one dialog, a good step none.
        EXPECT_EQ(bar->dialogs.numOpen(), step.fails ? 1 : 0);
        if (step.fails)
        {
            ASSERT_NE(newest(), nullptr);
            EXPECT_EQ(newest()->getName(), "Load Failed");
            ASSERT_TRUE(browsertest::answer(newest(), 1));
        }
        // A failed step leaves the bar and processor on the preset still playing.
        EXPECT_EQ(bar->currentLocation, step.current);
        EXPECT_EQ(processor->currentPreset, step.current);
        EXPECT_FLOAT_EQ(processor->synth.masterVolume.getValue(), step.volume);
    }
}

// The damaged preset the arrows stood on went since (removed, or renamed by another instance):
// the next press steps from the preset still playing, not from an end of the list.
TEST_F(PresetBarDialogsTest, TheArrowsStepFromThePlayingPresetOnceTheDamagedOneTheyStoodOnWent)
{
    // Each case stands on the damaged preset after a failed step, then removes it or renames it,
    // and checks where the same arrow lands.
    const PresetLocation lead("A", "Bank", "Lead");
    const PresetLocation pad("A", "Bank", "Pad");
    const struct
    {
        const char* what;
        PresetLocation playing;
        void (PresetBrowser::*press)();
        // renamed true leaves a damaged file of another name; false leaves none.
        bool renamed; // else removed
        PresetLocation lands;
        float volume;
    } cases[] = {
        {"> then removed", lead, &PresetBrowser::nextPreset, false, pad, 0.2f},
        {"> then renamed", lead, &PresetBrowser::nextPreset, true, pad, 0.2f},
        {"< then removed", pad, &PresetBrowser::previousPreset, false, lead, 0.3f},
        {"< then renamed", pad, &PresetBrowser::previousPreset, true, lead, 0.3f},
    };
    // Each case writes the damaged preset afresh, since the one before deleted it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto broken = writeDamaged("Lead Broken");
        ASSERT_TRUE(broken.existsAsFile());
        ASSERT_TRUE(bar->loadPreset(c.playing));
        // Fails onto the damaged preset; the bar keeps that place while the playing preset stays.
        pressOntoDamaged(c.press, "Lead Broken");

        // Deleting the file removes the damaged preset before the next press.
        ASSERT_TRUE(broken.deleteFile());
        // An empty File when not renamed; the cleanup below then has nothing to delete.
        const auto renamed = c.renamed ? writeDamaged("Zither") : juce::File();
        ((*bar).*c.press)();
        // The next press shows no alert: it lands on the good preset beyond the playing one.
        EXPECT_EQ(newest(), nullptr);
        EXPECT_EQ(bar->currentLocation, c.lands);
        EXPECT_EQ(processor->currentPreset, c.lands);
        EXPECT_FLOAT_EQ(processor->synth.masterVolume.getValue(), c.volume);
        // Removes the file that stood for the rename, so the next case starts from the same bank.
        ASSERT_TRUE(renamed == juce::File() || renamed.deleteFile());
    }
}

// The place of a step that did not load goes once the preset changes another way, also back to the
// same preset: the next press steps from the preset playing, here onto the damaged preset again.
TEST_F(PresetBarDialogsTest, TheArrowsForgetTheDamagedPresetOnceThePresetChangesAnotherWay)
{
    // Each case stands on the damaged preset after a failed "<", changes the preset another way,
    // and checks that "<" from the new preset again reaches the damaged one and fails.
    const PresetLocation damaged("A", "Bank", "Lead Broken");
    const PresetLocation pad("A", "Bank", "Pad");
    const PresetLocation copy("A", "Bank", "Lead Copy");
    ASSERT_TRUE(writeDamaged(damaged.preset).existsAsFile());
    // change moves the preset some other way; playing is where it must then stand.
    const struct
    {
        const char* what;
        std::function<void()> change;
        PresetLocation playing;
    } cases[] = {
        {"loaded in the browser window",
         [&]
         {
             // Loads Pad through a row of the window, then drops the window.
             bar->showBrowserWindow();
             bar->browserWindow->getContent().loadPresetOfRow(pad);
             bar->browserWindow = nullptr;
         },
         pad},
        {"restored by the host",
         [&]
         {
             // The state goes through the processor; updateFromProcessor makes the bar take the
             // restored preset.
             juce::MemoryBlock state;
             processor->getStateInformation(state);
             processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
             bar->updateFromProcessor();
         },
         pad},
        {"saved over",
         [&]
         {
             // The handle of the existing Pad, so the save below overwrites it.
             const auto overwrite = PresetSaver(processor->presetStore).presetOverwrittenBy("A", "Bank", "Pad");
             ASSERT_TRUE(overwrite.has_value());
             bar->savePreset("Pad", "A", "Bank", nullptr, overwrite);
         },
         pad},
        {"saved as another preset", [&] { bar->savePreset(copy.preset, copy.library, copy.bank, nullptr); }, copy},
        {"deleted, moving on to the next",
         [&]
         {
             // Deleting the playing preset moves on as an arrow would, landing on Pad.
             bar->deletePresetClicked();
             ASSERT_TRUE(browsertest::answer(newest(), 1));
         },
         pad},
    };
    // Cases run in order on one bar; the deleting case removes the preset it stands on.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The preset right after the damaged one, so that "<" lands on it.
        bar->refreshPresetList();
        // indexOf returns -1 when the damaged preset is not in the list.
        const int at = presetnavigation::indexOf(bar->presetList, damaged);
        ASSERT_GE(at, 0);
        // Loads the preset right after the damaged one in the list; the loop's comment gives the
        // reason.
        ASSERT_TRUE(bar->loadPreset(bar->presetList[at + 1]));
        pressOntoDamaged(&PresetBrowser::previousPreset, damaged.preset);

        // The change must clear the remembered place of the failed step.
        c.change();
        EXPECT_EQ(newest(), nullptr);
        EXPECT_EQ(bar->currentLocation, c.playing);
        // Stepping back from the new preset reaches the damaged one again and fails, so the place
        // was forgotten and the arrow started from the playing preset.
        pressOntoDamaged(&PresetBrowser::previousPreset, damaged.preset);
        EXPECT_EQ(bar->currentLocation, c.playing);
        EXPECT_EQ(processor->currentPreset, c.playing);
    }
}

// Deleting moves on as an arrow steps: onto a preset that does not load, the next press goes past it.
TEST_F(PresetBarDialogsTest, ADeleteThatMovesOnToAPresetThatDoesNotLoadLetsTheArrowsGoPastIt)
{
    // Lead is followed in the list by the damaged preset, then Pad.
    ASSERT_TRUE(writeDamaged("Lead Broken").existsAsFile());
    const PresetLocation lead("A", "Bank", "Lead");
    ASSERT_TRUE(bar->loadPreset(lead));
    // Deleting Lead moves the bar on to the damaged preset, which fails to load.
    bar->deletePresetClicked();
    ASSERT_NE(newest(), nullptr);
    ASSERT_EQ(newest()->getName(), "Delete Preset");
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    ASSERT_NE(newest(), nullptr);
    // The load failure comes right after confirming the delete.
    EXPECT_EQ(newest()->getMessage(), loadFailedText("Lead Broken", PresetLoadResult::unreadable));
    ASSERT_TRUE(browsertest::answer(newest(), 1));
    EXPECT_FALSE(browsertest::presetsOnDisk(*processor).contains("A|Bank|Lead"));

    // The next arrow goes past the damaged preset onto Pad, with no alert.
    bar->nextPreset();
    EXPECT_EQ(newest(), nullptr);
    EXPECT_EQ(bar->currentLocation, PresetLocation("A", "Bank", "Pad"));
    EXPECT_FLOAT_EQ(processor->synth.masterVolume.getValue(), 0.2f);
}

// The metadata editor rewrites the whole file, patch and all: when the patch of the preset no
// longer reads (damaged on disk since it was loaded), nothing is written and the bar says why.
TEST_F(PresetBarDialogsTest, AnEditOfAPresetWhosePatchNoLongerReadsWritesNothing)
{
    // Lead is loaded while whole, then cut short on disk.
    bar->loadPreset({"A", "Bank", "Lead"});
    const auto lead = processor->userPresetDir.getChildFile("A.library/Bank.bank/Lead.preset");
    // Keeps only the part before "<PRESET_DATA", as writeDamaged does.
    ASSERT_TRUE(lead.replaceWithText(lead.loadFileAsString().upToFirstOccurrenceOf("<PRESET_DATA", false, false)));
    const auto before = folderSnapshot(home.presets());

    bar->editButton.onClick();
    auto* editor = dynamic_cast<MetadataEditorDialog*>(newest());
    ASSERT_NE(editor, nullptr);
    editor->getTextEditor("author")->setText("Bo");
    // The edit would rewrite Lead whole, patch included, which no longer reads.
    ASSERT_TRUE(browsertest::answer(editor, 1));

    auto* refusal = newest();
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->getName(), "Cannot Edit");
    EXPECT_EQ(refusal->getMessage(), "Could not edit the preset 'Lead'.\nIts file is damaged, cut short or too large.");
    // Nothing in the presets folder changed, journals included.
    EXPECT_EQ(folderSnapshot(home.presets()), before);
}

// Choosing "In 1" in the sidechain menu shows that destination on the button and gives the button
// its own accent, apart from the Save button.
TEST_F(PresetBarDialogsTest, SidechainButtonShowsTheDestinationChosenInItsMenu)
{
    // A module is added and the processing order rebuilt so the menu has a destination to offer.
    auto module = std::make_shared<ConstantSource>(1.0f, 2);
    // The module's name and id appear in the tooltip below as "Osc 4".
    module->name = "Osc";
    module->id = 4;
    processor->registry.addComponent(module);
    processor->registry.rebuildProcessingOrder();

    EXPECT_EQ(bar->sidechainButton.getTooltip(), "No sidechain destination");
    const auto menu = bar->availableInputsMenu();
    // Iterates submenus too, and runs the action of the item titled "In 1".
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().text == "In 1")
            it.getItem().action();

    EXPECT_EQ(bar->sidechainButton.getTooltip(), "In 1 (Osc 4)");
    // Only the sidechain style's accent changes; the Save button keeps its own.
    EXPECT_EQ(bar->sidechainStyle.accentColour, juce::Colour(0xffff0000));
    // Only the Sidechain button turns red: its outline, not the Save button's.
    const auto image = uitest::snapshot(*bar);
    uitest::saveArtefact(image, "browser-bar-sidechain.png");
    // Samples the top edge of a button one pixel inside, at its horizontal centre, where its
    // outline is drawn.
    const auto outline = [&image](juce::Component& button)
    { return image.getPixelAt(button.getBounds().getCentreX(), button.getY() + 1); };
    // The sidechain outline must be clearly more red than green, by more than 40 out of 255.
    EXPECT_GT(outline(bar->sidechainButton).getRed(), outline(bar->sidechainButton).getGreen() + 40);
    // The Save outline is the reverse, more green than red.
    EXPECT_GT(outline(bar->saveButton).getGreen(), outline(bar->saveButton).getRed() + 40);
    // Passing true clears the destination: the tooltip and accent go back.
    bar->updateSidechainButton(true);
    EXPECT_EQ(bar->sidechainButton.getTooltip(), "No sidechain destination");
    EXPECT_EQ(bar->sidechainStyle.accentColour, juce::Colour(0xff00d979));
}

// The preset button opens one browser window, reused when pressed again, and the arrows follow the
// window's filtered list.
TEST_F(PresetBarDialogsTest, ThePresetButtonOpensOneBrowserWindowWhoseListTheArrowsFollow)
{
    bar->presetButton.onClick();
    ASSERT_NE(bar->browserWindow, nullptr);
    auto* window = bar->browserWindow.get();
    EXPECT_TRUE(window->isVisible());

    // The window's filtered list becomes the bar's order, its "Init" row first.
    auto& content = window->getContent();
    // Selects the last library in the box, which filters the window's list.
    content.libraryBox.setSelectedItemIndex(content.libraryBox.getNumItems() - 1, juce::sendNotificationSync);
    // The bar refreshes its list from the window's.
    bar->refreshPresetList();
    EXPECT_EQ(bar->presetList, content.browseList);

    // Closing hides the window; pressing the button shows the same one.
    window->closeButtonPressed();
    bar->presetButton.onClick();
    EXPECT_EQ(bar->browserWindow.get(), window);
    EXPECT_TRUE(window->isVisible());
    // Reopening clears the library filter.
    EXPECT_EQ(content.selectedLibrary, "");
}

// Deleting the editor while a save dialog, a new-library prompt and the browser window's
// new-library prompt are open closes them all and saves nothing.
TEST_F(PresetBarDialogsTest, ClosingTheEditorWithDialogsOpenLeavesNothingBehind)
{
    // The fixture's bar goes, so the layout's bar is the only one.
    bar.reset();
    auto layout = std::make_unique<MainLayout>(*processor);
    layout->setSize(1250, 600);
    auto& editorBar = layout->presetBrowser;
    editorBar.presetButton.onClick();
    editorBar.saveButton.onClick();
    auto* dialog = dynamic_cast<SavePresetDialog*>(editorBar.dialogs.newest());
    ASSERT_NE(dialog, nullptr);
    dialog->librarySelector.addButton.onClick();
    editorBar.browserWindow->getContent().newLibraryButton.onClick();
    // Three modal components are open before the layout goes.
    ASSERT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 3);

    layout.reset();
    // Runs the message loop until no modal component remains.
    EXPECT_TRUE(
        uitest::pumpUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    // Still four presets on disk: nothing was saved by the teardown.
    EXPECT_EQ(browsertest::presetsOnDisk(*processor).size(), 4);
}

// Opens each dialog in turn and saves its image; the only pixel check is on the bar.
TEST_F(PresetBarDialogsTest, GalleryRendersTheBarAndItsDialogs)
{
    bar->loadPreset({"A", "Bank", "Lead"});
    auto image = uitest::snapshot(*bar);
    uitest::saveArtefact(image, "browser-bar.png");
    // The bar's background at this point is black.
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(600, 3), juce::Colours::black));

    auto* save = openSaveDialog();
    ASSERT_NE(save, nullptr);
    uitest::saveArtefact(uitest::snapshot(*save), "browser-save.png");
    // Button 2 opens the metadata editor, which is answered 0 below, so nothing is saved.
    browsertest::answer(save, 2);
    auto* metadata = dynamic_cast<MetadataEditorDialog*>(newest());
    ASSERT_NE(metadata, nullptr);
    // Long text with a line break, so the image shows wrapping in the description field.
    metadata->description.setText("A slow pad for long chords.\nLet the filter open with the mod wheel; it "
                                  "wraps at the field's edge.");
    uitest::saveArtefact(uitest::snapshot(*metadata), "browser-metadata.png");
    browsertest::answer(newest(), 0);

    bar->deleteButton.onClick();
    ASSERT_NE(newest(), nullptr);
    uitest::saveArtefact(uitest::snapshot(*newest()), "browser-delete.png");
    // Another instance saves over the preset while the question is open.
    const auto lead = processor->userPresetDir.getChildFile("A.library/Bank.bank/Lead.preset");
    // Another instance's save over Lead while the delete question is open, so confirming shows
    // "Preset Changed".
    auto theirs = Preset::readFromFile(lead);
    theirs.metadata.author = "Other instance";
    ASSERT_TRUE(theirs.writeToFile(lead));
    browsertest::answer(newest(), 1);
    ASSERT_NE(newest(), nullptr);
    ASSERT_EQ(newest()->getName(), "Preset Changed");
    uitest::saveArtefact(uitest::snapshot(*newest()), "browser-preset-changed.png");
    browsertest::answer(newest(), 1);

    save = openSaveDialog();
    ASSERT_NE(save, nullptr);
    choose(save->librarySelector, "A");
    choose(save->bankSelector, "Bank");
    // Saving Lead over itself asks to overwrite; button 0 declines.
    browsertest::answer(save, 1);
    ASSERT_NE(newest(), nullptr);
    uitest::saveArtefact(uitest::snapshot(*newest()), "browser-overwrite.png");
    browsertest::answer(newest(), 0);

    bar->editButton.onClick();
    ASSERT_NE(newest(), nullptr);
    // Pad is already in A's Bank, so this rename is refused and the refusal is saved as an image.
    newest()->getTextEditor("presetName")->setText("Pad");
    browsertest::answer(newest(), 1);
    ASSERT_NE(newest(), nullptr);
    uitest::saveArtefact(uitest::snapshot(*newest()), "browser-cannot-rename.png");
    // Closes whatever is still open before the bar goes.
    bar->dialogs.closeAll();
}
