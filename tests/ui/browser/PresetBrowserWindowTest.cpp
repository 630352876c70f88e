/*
 * Tests the preset browser window's content: its layout, filtering by library, bank, category and
 * descriptor with results spread over three columns, loading on click, making libraries and banks
 * on disk, the alerts for full disks, an unmovable lock file, another busy instance and an undo
 * that cannot restore a file, the import of each kind of item, opening the folder, the launcher's
 * argument handling, teardown with dialogs open, a rendered gallery and the import file chooser.
 * The fixture makes a processor in a temporary home and writes two user libraries to disk in
 * SetUp. Most tests build a Content on that processor and work through content.dialogs, answering
 * the newest dialog each time.
 */
#include "ui/browser/PresetBrowserWindow.h"
#include "BrowserTestSupport.h"
#include "JucePrinters.h"
#include "presets/PresetManifest.h"
#include "presets/PresetRootLock.h"
#include "presets/PresetSaver.h"
#include "support/FolderSnapshot.h"
#include "support/PresetStoreBuilder.h"
#include "support/PresetsHeldElsewhere.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedLockWait.h"
#include "support/ScopedUndeletableFile.h"
#include "support/TrashElsewhere.h"
#include "ui/kit/Style.h"
#include "ui/kit/UiFonts.h"

#include <gtest/gtest.h>

using namespace storebuilder;
using Content = PresetBrowserWindow::Content;

namespace
{
class PresetBrowserWindowTest : public ::testing::Test
{
  protected:
    TemporaryHome home;
    // Declared after `home`, so it is initialised after the temporary home that makeProcessor
    // needs.
    std::unique_ptr<AudioPluginAudioProcessor> processor = browsertest::makeProcessor(home);
    Style style;
    // Installs `style` as the default look and feel; it has to follow `style`, which is
    // constructed first.
    uitest::ScopedDefaultLookAndFeel scopedStyle{style};

    // User libraries Pads (banks Warm, Cold) and Keys (bank Warm), on disk; each preset has its
    // own volume so a load can be told apart.
    void SetUp() override
    {
        auto& store = processor->presetStore;
        auto& pads = addLibrary(store, "Pads");
        auto& warm = addBank(pads, "Warm");
        warm.presets.add(presetWithVolume("Glow", 0.11f, "Pad", {"Bright", "Airy"}));
        warm.presets.add(presetWithVolume("Haze", 0.12f, "Pad", {"Dark"}));
        addBank(pads, "Cold").presets.add(presetWithVolume("Ice", 0.13f, "Pad", {"bright"}));
        auto& keys = addLibrary(store, "Keys");
        auto& keysWarm = addBank(keys, "Warm");
        keysWarm.presets.add(presetWithVolume("Glow", 0.21f, "Keys", {}));
        keysWarm.presets.add(presetWithVolume("Organ", 0.22f, "Keys", {"Bright"}));
        // An ASSERT in SetUp stops the test before its body runs if the libraries cannot be
        // written.
        ASSERT_TRUE(storebuilder::writeUserLibraries(store));
    }

    static Preset presetWithVolume(const juce::String& name, float volume, const juce::String& category,
                                   const juce::StringArray& descriptors)
    {
        auto p = preset(name, category, descriptors);
        // The per-preset volume is what a load puts into synth.masterVolume, which is how tests
        // tell two presets named "Glow" apart.
        p.data.globalSettings.setProperty("volume", volume, nullptr);
        return p;
    }

    static juce::StringArray sorted(juce::StringArray items)
    {
        // A case-sensitive sort, so bank lists compare in a fixed order whatever order the model
        // gives them.
        items.sort(false);
        return items;
    }

    // The browse list as "library|bank|preset" strings, in list order.
    static juce::StringArray shown(const Content& content) { return names(content.browseList); }

    static void click(PresetBrowserWindow::ListModel& model, const juce::String& text)
    {
        // Looks for the exact row text. A failed ASSERT here returns only from this helper, not
        // from the test.
        const int row = model.items.indexOf(text);
        ASSERT_GE(row, 0) << text;
        juce::Component dummy;
        model.listBoxItemClicked(row, uitest::mouseEvent(dummy, {}, juce::ModifierKeys::leftButtonModifier));
    }

    static void clickPreset(Content& content, const juce::String& name)
    {
        juce::Component dummy;
        // Scans the columns in order and clicks the first row with that preset name, so tests
        // choose a library first when two presets share a name.
        for (auto& column : content.columnModels)
            for (int row = 0; row < column.entries.size(); ++row)
                if (column.entries[row].preset == name)
                {
                    column.listBoxItemClicked(row, uitest::mouseEvent(dummy, {}, juce::ModifierKeys()));
                    return;
                }
        ADD_FAILURE() << "no row " << name;
    }

    static void chooseLibrary(Content& content, const juce::String& name)
    {
        for (int i = 0; i < content.libraryBox.getNumItems(); ++i)
            if (content.libraryBox.getItemText(i) == name)
            {
                // The notification is sent synchronously, so the library's handler has run before
                // this returns.
                content.libraryBox.setSelectedItemIndex(i, juce::sendNotificationSync);
                return;
            }
        // A non-fatal failure: the calling test goes on.
        ADD_FAILURE() << "no library " << name;
    }
};
} // namespace

TEST_F(PresetBrowserWindowTest, LaysOutTheTopRowTheFiltersAndThreeColumns)
{
    Content content(processor.get(), nullptr);
    // At 1200 by 600 with 5 px margins and gaps, the filter lists run from y 74 to 595. The preset
    // columns share 565 to 1195: 630 px, which is 206 + 5 + 206 + 5 + 208, so the last column
    // takes the 2 px left over.
    content.setSize(1200, 600);

    using R = juce::Rectangle<int>;
    EXPECT_EQ(content.libraryLabel.getBounds(), R(5, 5, 60, 34));
    EXPECT_EQ(content.libraryBox.getBounds(), R(70, 12, 220, 20));
    EXPECT_EQ(content.newLibraryButton.getBounds(), R(295, 12, 110, 20));
    EXPECT_EQ(content.newBankButton.getBounds(), R(410, 12, 95, 20));
    EXPECT_EQ(content.importButton.getBounds(), R(555, 12, 150, 20));
    EXPECT_EQ(content.openFolderButton.getBounds(), R(710, 12, 150, 20));
    EXPECT_EQ(content.reloadButton.getBounds(), R(865, 12, 150, 20));

    EXPECT_EQ(content.bankLabel.getBounds(), R(5, 44, 150, 30));
    EXPECT_EQ(content.bankList.getBounds(), R(5, 74, 150, 521));
    EXPECT_EQ(content.categoryList.getBounds(), R(160, 74, 150, 521));
    EXPECT_EQ(content.descriptorList.getBounds(), R(315, 74, 150, 521));
    EXPECT_EQ(content.presetColumns[0].getBounds(), R(565, 74, 206, 521));
    EXPECT_EQ(content.presetColumns[1].getBounds(), R(776, 74, 206, 521));
    EXPECT_EQ(content.presetColumns[2].getBounds(), R(987, 74, 208, 521));
    EXPECT_EQ(content.presetsLabel.getBounds(), R(776, 44, 206, 30));

    // Too small for the fixed pieces: later pieces shrink to nothing, nothing turns negative.
    content.setSize(300, 40);
    // At 300 by 40, every child still has a width and height of zero or more, and the last button
    // of the top row gets no width at all.
    for (auto* child : content.getChildren())
        EXPECT_TRUE(child->getWidth() >= 0 && child->getHeight() >= 0);
    EXPECT_EQ(content.reloadButton.getWidth(), 0);
}

TEST_F(PresetBrowserWindowTest, FiltersByLibraryBankCategoryAndDescriptor)
{
    Content content(processor.get(), nullptr);

    // With no filters, presets are ordered by name (Init, Glow, Glow, Haze, Ice, Organ), and the
    // Keys "Glow" comes before the Pads one.
    EXPECT_EQ(shown(content), juce::StringArray("Factory|Default|Init", "Keys|Warm|Glow", "Pads|Warm|Glow",
                                                "Pads|Warm|Haze", "Pads|Cold|Ice", "Keys|Warm|Organ"));
    // Four entries: the three libraries in the store plus the first entry, which stands for all of
    // them.
    EXPECT_EQ(content.libraryBox.getNumItems(), 4);
    EXPECT_EQ(content.bankModel.items[0], "All");
    // Banks from all libraries are merged, with "Warm" listed once.
    EXPECT_EQ(sorted(content.bankModel.items), juce::StringArray("All", "Cold", "Default", "Warm"));
    EXPECT_EQ(content.categoryModel.items[0], "All");
    EXPECT_TRUE(content.categoryModel.items.contains("Pad"));

    click(content.descriptorModel, "Bright");
    // "Bright" also matches Ice's "bright", so descriptors match without regard to case. The Init
    // row stays and is now labelled User/Default.
    EXPECT_EQ(shown(content),
              juce::StringArray("User|Default|Init", "Pads|Warm|Glow", "Pads|Cold|Ice", "Keys|Warm|Organ"));
    click(content.descriptorModel, "Airy");
    EXPECT_EQ(shown(content), juce::StringArray("User|Default|Init", "Pads|Warm|Glow"));
    click(content.descriptorModel, "All");
    // "All" clears the descriptor selection and shows its own row as selected.
    EXPECT_TRUE(content.descriptorModel.selected.isEmpty());
    EXPECT_TRUE(content.descriptorModel.isShownSelected(0));

    chooseLibrary(content, "Pads");
    EXPECT_EQ(content.selectedLibrary, "Pads");
    EXPECT_EQ(sorted(content.bankModel.items), juce::StringArray("All", "Cold", "Warm"));
    click(content.bankModel, "Cold");
    EXPECT_EQ(shown(content), juce::StringArray("User|Default|Init", "Pads|Cold|Ice"));

    // The bank selection survives a library that lacks it, shown nowhere but still filtering.
    chooseLibrary(content, "Keys");
    // Keys has no "Cold" bank, so the "Cold" selection is kept but hidden: "All" is not shown
    // selected, and only the Init row passes.
    EXPECT_EQ(content.bankModel.items, juce::StringArray("All", "Warm"));
    EXPECT_FALSE(content.bankModel.isShownSelected(0));
    EXPECT_EQ(shown(content), juce::StringArray("User|Default|Init"));
    click(content.bankModel, "All");
    click(content.categoryModel, "Keys");
    EXPECT_EQ(shown(content), juce::StringArray("User|Default|Init", "Keys|Warm|Glow", "Keys|Warm|Organ"));

    // Showing the window again returns to all libraries and keeps the other filters.
    content.refreshLibraries();
    EXPECT_EQ(content.selectedLibrary, "");
    EXPECT_EQ(content.libraryBox.getSelectedId(), 1);
    EXPECT_EQ(content.selectedCategories, juce::StringArray("Keys"));

    // The three columns read the list row by row.
    EXPECT_EQ(content.columnModels[0].entries[0].preset, "Init");
    EXPECT_EQ(content.columnModels[1].entries[0].preset, "Glow");
    EXPECT_EQ(content.columnModels[2].entries[0].preset, "Organ");
}

TEST_F(PresetBrowserWindowTest, AClickLoadsThePresetOfThatRow)
{
    Content content(processor.get(), nullptr);

    // Two presets named Glow: each row loads its own.
    chooseLibrary(content, "Pads");
    // With Pads chosen, the first "Glow" row found is the one from Pads; its volume 0.11 confirms
    // which preset loaded.
    clickPreset(content, "Glow");
    EXPECT_EQ(processor->currentPreset, PresetLocation("Pads", "Warm", "Glow"));
    EXPECT_FLOAT_EQ(processor->synth.masterVolume.getValue(), 0.11f);

    chooseLibrary(content, "Keys");
    clickPreset(content, "Glow");
    EXPECT_EQ(processor->currentPreset, PresetLocation("Keys", "Warm", "Glow"));
    EXPECT_FLOAT_EQ(processor->synth.masterVolume.getValue(), 0.21f);

    // The "Init" row naming User/Default/Init loads the first Init there is.
    clickPreset(content, "Init");
    EXPECT_EQ(processor->currentPreset, PresetLocation("Factory", "Default", "Init"));

    // A filler row and a preset deleted meanwhile change nothing.
    content.presetStore->findLibrary("Keys")->findBank("Warm")->presets.clear();
    chooseLibrary(content, "Pads");
    processor->presetStore.findLibrary("Pads")->banks.clear();
    // The "Haze" row is still shown, but its preset is no longer in the store, so clicking it
    // leaves the current preset as it was.
    clickPreset(content, "Haze");
    EXPECT_EQ(processor->currentPreset, PresetLocation("Factory", "Default", "Init"));
    // Pads lists Init, Glow, Haze and Ice. Ice takes column 0 of row 1, and columns 1 and 2 of
    // that row are empty filler entries.
    ASSERT_TRUE(content.columnModels[1].entries[1].isEmpty());
    juce::Component dummy;
    content.columnModels[1].listBoxItemClicked(1, uitest::mouseEvent(dummy, {}, juce::ModifierKeys()));
    EXPECT_EQ(processor->currentPreset, PresetLocation("Factory", "Default", "Init"));
}

TEST_F(PresetBrowserWindowTest, CreatesLibrariesAndBanksOnDiskAndSelectsThem)
{
    Content content(processor.get(), nullptr);

    content.newLibraryButton.onClick();
    auto* dialog = content.dialogs.newest();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Create Library");
    // The name is trimmed before use, so the folder becomes "Strings.library".
    dialog->getTextEditor("libraryName")->setText("  Strings ");
    ASSERT_TRUE(browsertest::answer(dialog, 1));

    EXPECT_TRUE(processor->userPresetDir.getChildFile("Strings.library/manifest.xml").existsAsFile());
    EXPECT_EQ(content.libraryBox.getText(), "Strings");
    EXPECT_EQ(content.selectedLibrary, "Strings");

    content.newBankButton.onClick();
    dialog = content.dialogs.newest();
    ASSERT_NE(dialog, nullptr);
    // The bank dialog names the library that the new bank goes into.
    EXPECT_TRUE(dialog->getMessage().contains("'Strings'"));
    dialog->getTextEditor("bankName")->setText("Bowed");
    ASSERT_TRUE(browsertest::answer(dialog, 1));

    EXPECT_TRUE(processor->userPresetDir.getChildFile("Strings.library/Bowed.bank/manifest.xml").existsAsFile());
    EXPECT_EQ(content.selectedLibrary, "Strings");
    EXPECT_EQ(content.selectedBanks, juce::StringArray("Bowed"));
    EXPECT_EQ(content.bankModel.items, juce::StringArray("All", "Bowed"));

    // An existing name is selected, not made again; a blank one or "Cancel" does nothing.
    content.newLibraryButton.onClick();
    ASSERT_NE(content.dialogs.newest(), nullptr);
    content.dialogs.newest()->getTextEditor("libraryName")->setText("Factory");
    // An existing name selects that library and adds nothing; the store keeps its four libraries
    // (Factory, Pads, Keys, Strings).
    ASSERT_TRUE(browsertest::answer(content.dialogs.newest(), 1));
    EXPECT_EQ(content.selectedLibrary, "Factory");
    EXPECT_EQ(processor->presetStore.libraries.size(), 4);
    content.newLibraryButton.onClick();
    ASSERT_NE(content.dialogs.newest(), nullptr);
    content.dialogs.newest()->getTextEditor("libraryName")->setText("Never");
    // Answer 0 cancels, and no library is made.
    ASSERT_TRUE(browsertest::answer(content.dialogs.newest(), 0));
    EXPECT_EQ(processor->presetStore.findLibrary("Never"), nullptr);

    // A factory library takes no new bank: no dialog at all.
    content.newBankButton.onClick();
    EXPECT_EQ(content.dialogs.newest(), nullptr);
}

TEST_F(PresetBrowserWindowTest, ALibraryOrBankThatCannotBeMadeIsNeitherListedNorSelected)
{
    Content content(processor.get(), nullptr);
    // Snapshots the whole preset root, not just the user folder, so any stray file in it would
    // show up.
    const auto before = folderSnapshot(processor->userPresetDir.getParentDirectory());
    const auto libraries = content.libraryBox.getNumItems();

    for (const auto* button : {"library", "bank"})
    {
        SCOPED_TRACE(button);
        const bool library = juce::String(button) == "library";
        (library ? content.newLibraryButton : content.newBankButton).onClick();
        auto* dialog = content.dialogs.newest();
        ASSERT_NE(dialog, nullptr);
        dialog->getTextEditor(library ? "libraryName" : "bankName")->setText(library ? "Library L0" : "Bank L0");
        {
            // The file size limit of zero is in force only while the answer runs, so only the
            // create step meets it.
            ScopedFileSizeLimit full(0);
            ASSERT_TRUE(browsertest::answer(dialog, 1));
        }
        ASSERT_NE(content.dialogs.newest(), nullptr);
        ASSERT_EQ(content.dialogs.newest()->getName(), "Write Failed");
        uitest::saveArtefact(uitest::snapshot(*content.dialogs.newest()),
                             juce::String("browser-new-") + button + "-failed.png");
        EXPECT_EQ(content.dialogs.newest()->getMessage(),
                  juce::String("Could not create the ") + button + " '" + (library ? "Library L0" : "Bank L0") +
                      "'.\n" + checkThePresetFolder);
        // Dismisses the alert before the next case, so the newest dialog is the next one opened.
        ASSERT_TRUE(browsertest::answer(content.dialogs.newest(), 1));
    }

    // The failed creates left no partial folders or manifests behind.
    EXPECT_EQ(changedPaths(before, folderSnapshot(processor->userPresetDir.getParentDirectory())), "");
    EXPECT_EQ(content.libraryBox.getNumItems(), libraries);
    EXPECT_NE(content.selectedLibrary, "Library L0");
    EXPECT_FALSE(content.bankModel.items.contains("Bank L0"));
    EXPECT_FALSE(content.selectedBanks.contains("Bank L0"));
    EXPECT_EQ(processor->presetStore.findLibrary("Library L0"), nullptr);
    // No "User" library was made by the failed bank either.
    EXPECT_EQ(processor->presetStore.findUserLibrary("User"), nullptr);

    // Once there is room, the next save writes only its own preset.
    ASSERT_EQ(PresetSaver(processor->presetStore).save({"Later", "Pads", "Warm", std::nullopt, {}}, {}).outcome,
              PresetSaver::Outcome::saved);
    EXPECT_EQ(changedPaths(before, folderSnapshot(processor->userPresetDir.getParentDirectory())),
              "User/Pads.library/Warm.bank/Later.preset");
}

// Something at the preset folder's lock file that cannot be moved aside keeps every change out;
// each alert names it rather than the folder's permissions.
TEST_F(PresetBrowserWindowTest, ANewLibraryBankOrImportNamesALockFileInTheWayThatCannotBeMoved)
{
    Content content(processor.get(), nullptr);
    const auto source = home.folder().getChildFile("Downloads/Strings.library");
    ASSERT_TRUE(source.getChildFile("Bowed.bank").createDirectory());
    ASSERT_TRUE(presetWithVolume("Cello", 0.5f, {}, {}).writeToFile(source.getChildFile("Bowed.bank/Cello.preset")));
    const auto root = processor->userPresetDir.getParentDirectory();
    const auto lockFile = PresetRootLock::fileOf(root);
    // A directory is put where the lock file goes, and the undeletable guard below keeps it from
    // being moved aside.
    ASSERT_TRUE(lockFile.createDirectory());
    const ScopedUndeletableFile unmovable(lockFile);
    if (!unmovable.isActive())
        GTEST_SKIP() << "the folder cannot be made unmovable here";
    const auto before = folderSnapshot(root);

    // Each case pairs an action with the title of the alert it has to raise.
    const struct
    {
        const char* what;
        std::function<void()> act;
        const char* title;
    } cases[] = {
        {"new library",
         [&]
         {
             content.newLibraryButton.onClick();
             ASSERT_NE(content.dialogs.newest(), nullptr);
             content.dialogs.newest()->getTextEditor("libraryName")->setText("Library L0");
             ASSERT_TRUE(browsertest::answer(content.dialogs.newest(), 1));
         },
         "Write Failed"},
        {"new bank",
         [&]
         {
             content.newBankButton.onClick();
             ASSERT_NE(content.dialogs.newest(), nullptr);
             content.dialogs.newest()->getTextEditor("bankName")->setText("Bank L0");
             ASSERT_TRUE(browsertest::answer(content.dialogs.newest(), 1));
         },
         "Write Failed"},
        {"import", [&] { content.importItems({source}); }, "Import Failed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.act();
        auto* alert = content.dialogs.newest();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->getName(), c.title);
        // The message quotes the full path of the lock file.
        EXPECT_TRUE(alert->getMessage().contains("'" + lockFile.getFullPathName() + "'")) << alert->getMessage();
        uitest::saveArtefact(uitest::snapshot(*alert),
                             "browser-" + juce::String(c.what).replace(" ", "-") + "-lock-in-the-way.png");
        ASSERT_TRUE(browsertest::answer(alert, 1));
        // Checked after each case, so each action on its own is seen to leave the disk untouched.
        EXPECT_EQ(changedPaths(before, folderSnapshot(root)), "");
    }
}

TEST_F(PresetBrowserWindowTest, ANewLibraryOrAnImportWhileAnotherInstanceIsChangingThePresetsSaysTheyAreBusy)
{
    Content content(processor.get(), nullptr);
    const auto source = home.folder().getChildFile("Downloads/Strings.library");
    ASSERT_TRUE(source.getChildFile("Bowed.bank").createDirectory());
    ASSERT_TRUE(presetWithVolume("Cello", 0.5f, {}, {}).writeToFile(source.getChildFile("Bowed.bank/Cello.preset")));
    // Shortens the wait for the lock to 100 ms, so the busy alert comes without a long stall.
    const ScopedLockWait shortWait(std::chrono::milliseconds(100));
    // Holds the preset root's lock as another instance would, for the rest of the test.
    const PresetsHeldElsewhere held(processor->userPresetDir.getParentDirectory());
    ASSERT_TRUE(held.isHeld());
    const auto before = folderSnapshot(processor->userPresetDir.getParentDirectory());

    content.newLibraryButton.onClick();
    ASSERT_NE(content.dialogs.newest(), nullptr);
    content.dialogs.newest()->getTextEditor("libraryName")->setText("Library L0");
    ASSERT_TRUE(browsertest::answer(content.dialogs.newest(), 1));
    ASSERT_NE(content.dialogs.newest(), nullptr);
    ASSERT_EQ(content.dialogs.newest()->getName(), "Presets Busy");
    // The same shared busy text is used for a new library and for an import.
    EXPECT_EQ(content.dialogs.newest()->getMessage(), presetsBusyText());
    ASSERT_TRUE(browsertest::answer(content.dialogs.newest(), 1));

    content.importItems({source});
    ASSERT_NE(content.dialogs.newest(), nullptr);
    ASSERT_EQ(content.dialogs.newest()->getName(), "Presets Busy");
    ASSERT_TRUE(browsertest::answer(content.dialogs.newest(), 1));

    // Neither the disk nor the store gained the library or the import.
    EXPECT_EQ(changedPaths(before, folderSnapshot(processor->userPresetDir.getParentDirectory())), "");
    EXPECT_EQ(processor->presetStore.findLibrary("Library L0"), nullptr);
    EXPECT_EQ(processor->presetStore.findLibrary("Strings"), nullptr);
}

namespace
{
// Fills the disk, once, as soon as a preset file has gone to the trash.
juce::File watchedFile;
// Records whether the limit below was set, and keeps the hook from lowering it more than once.
bool diskFilled = false;
// Runs at each FileTransaction crash point. Once the watched file is gone, it lowers the soft
// RLIMIT_FSIZE to 1024 bytes, so any later write past that size fails.
void fillTheDiskOnceTrashed()
{
    if (!diskFilled && !watchedFile.exists())
    {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1024;
        diskFilled = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
}
} // namespace

TEST_F(PresetBrowserWindowTest, AnImportWhoseUndoCannotPutAPresetBackSaysWhereItLies)
{
    // The trash sits on a second file system, so putting a file back means copying its bytes
    // rather than renaming, and a copy needs room.
    TrashElsewhere trash(home.folder());
    if (!trash.isActive())
        GTEST_SKIP() << "no second file system for the trash";

    // A large preset that an import replaces (its file goes to the trash) before a later bank of
    // the import meets a full disk; putting it back needs room the disk no longer has.
    const auto glow = processor->userPresetDir.getChildFile("Pads.library/Warm.bank/Glow.preset");
    auto large = Preset::readFromFile(glow);
    // Five hundred copies of a 20-character sentence make the file about 10,000 bytes, well over
    // the 1024-byte limit, so restoring it fails.
    large.metadata.description = juce::String::repeatedString("A long description. ", 500);
    ASSERT_TRUE(large.writeToFile(glow));
    const auto glowText = glow.loadFileAsString();
    const auto source = home.folder().getChildFile("Downloads/Pads.library");
    ASSERT_TRUE(source.getChildFile("Warm.bank").createDirectory());
    // The import replaces Warm/Glow, which sends the large file to the trash, and adds a new
    // Zither bank, whose write then meets the limit.
    ASSERT_TRUE(presetWithVolume("Glow", 0.5f, {}, {}).writeToFile(source.getChildFile("Warm.bank/Glow.preset")));
    ASSERT_TRUE(source.getChildFile("Zither.bank").createDirectory());
    ASSERT_TRUE(presetWithVolume("Zing", 0.5f, {}, {}).writeToFile(source.getChildFile("Zither.bank/Zing.preset")));

    Content content(processor.get(), nullptr);
    {
        // Lifts the size limit for the import, and on leaving the scope drops the 1024-byte limit
        // that the hook set.
        ScopedFileSizeLimit room(RLIM_INFINITY);
        watchedFile = glow;
        diskFilled = false;
        FileTransaction::setCrashPointHook(fillTheDiskOnceTrashed);
        content.importItems({source});
        // The hook is removed at once, so later file work in the test runs without it.
        FileTransaction::setCrashPointHook(nullptr);
    }
    // Confirms that the hook fired, so the failure came from the limit.
    ASSERT_TRUE(diskFilled);

    const auto lying = trash.files().getChildFile("Glow.preset");
    ASSERT_NE(content.dialogs.newest(), nullptr);
    ASSERT_EQ(content.dialogs.newest()->getName(), "Import Failed");
    EXPECT_EQ(content.dialogs.newest()->getMessage(),
              "Could not import \"Pads.library\".\nCheck that the destination is writable and that the disk is not "
              "full.\n'Glow.preset' could not be put back; it lies at '" +
                  lying.getFullPathName() + "'.");
    uitest::saveArtefact(uitest::snapshot(*content.dialogs.newest()), "browser-import-not-put-back.png");
    // The file in the trash is byte for byte the large Glow.
    EXPECT_EQ(lying.loadFileAsString(), glowText);
    EXPECT_FALSE(glow.exists());
    // Memory holds what the disk holds: the preset in the trash is not listed.
    EXPECT_EQ(processor->presetStore.findUserLibrary("Pads")->findBank("Warm")->findPreset("Glow"), nullptr);
    // The bank whose write failed is not listed either.
    EXPECT_EQ(processor->presetStore.findUserLibrary("Pads")->findBank("Zither"), nullptr);
}

TEST_F(PresetBrowserWindowTest, ImportsEachKindOfItemAndReportsEachResult)
{
    Content content(processor.get(), nullptr);
    const auto downloads = home.folder().getChildFile("Downloads");

    const auto library = downloads.getChildFile("Brass.library");
    Preset horn = presetWithVolume("Horn", 0.3f, {}, {});
    // Five items: a library, a bank, a single preset, a file that is not XML, and an unrelated
    // text file.
    ASSERT_TRUE(library.getChildFile("Loud.bank").createDirectory());
    ASSERT_TRUE(horn.writeToFile(library.getChildFile("Loud.bank/Horn.preset")));
    const auto bank = downloads.getChildFile("Reeds.bank");
    ASSERT_TRUE(bank.createDirectory());
    ASSERT_TRUE(horn.writeToFile(bank.getChildFile("Oboe.preset")));
    const auto single = downloads.getChildFile("Tuba.preset");
    ASSERT_TRUE(horn.writeToFile(single));
    const auto broken = downloads.getChildFile("Broken.preset");
    ASSERT_TRUE(broken.replaceWithText("not xml"));
    const auto other = downloads.getChildFile("notes.txt");
    ASSERT_TRUE(other.replaceWithText("ignored"));

    content.importItems({library, other, bank, single, broken});

    // The library is in at once, and the lists are reloaded.
    EXPECT_TRUE(browsertest::presetsOnDisk(*processor).contains("Brass|Loud|Horn"));
    EXPECT_NE(processor->presetStore.findLibrary("Brass"), nullptr);
    EXPECT_EQ(content.libraryBox.getNumItems(), 5);

    // One dialog per item, newest last: the library's result, the bank question and two bank
    // choices (the broken file fails only once its bank is chosen).
    ASSERT_EQ(content.dialogs.numOpen(), 4);
    auto* choice = content.dialogs.newest();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->getName(), "Choose Bank");
    EXPECT_EQ(choice->getMessage(), "Import \"Broken.preset\" into which bank?");
    // Answering the bank choice for the file that is not XML is what produces its failure.
    ASSERT_TRUE(browsertest::answer(choice, 1));
    auto* failure = content.dialogs.newest();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->getName(), "Import Failed");
    EXPECT_EQ(
        failure->getMessage(),
        "Could not import \"Broken.preset\".\nCheck that the destination is writable and that the disk is not full.");
    ASSERT_TRUE(browsertest::answer(failure, 1));

    choice = content.dialogs.newest();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->getMessage(), "Import \"Tuba.preset\" into which bank?");
    // Library "User" has no banks yet: "Default" is offered.
    EXPECT_EQ(choice->getComboBoxComponent("bank")->getText(), "Default");
    // The one dialog is replaced by the result alert, which is dismissed in turn.
    ASSERT_TRUE(browsertest::answer(choice, 1));
    ASSERT_NE(content.dialogs.newest(), nullptr);
    EXPECT_EQ(content.dialogs.newest()->getName(), "Import Successful");
    ASSERT_TRUE(browsertest::answer(content.dialogs.newest(), 1));

    auto* question = content.dialogs.newest();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getName(), "Import \"Reeds.bank\" to \"User.library\"?");
    ASSERT_TRUE(browsertest::answer(question, 1));
    ASSERT_NE(content.dialogs.newest(), nullptr);
    EXPECT_EQ(content.dialogs.newest()->getMessage(), "Imported \"Reeds.bank\" successfully.");
    ASSERT_TRUE(browsertest::answer(content.dialogs.newest(), 1));

    ASSERT_NE(content.dialogs.newest(), nullptr);
    EXPECT_EQ(content.dialogs.newest()->getMessage(), "Imported \"Brass.library\" successfully.");
    ASSERT_TRUE(browsertest::answer(content.dialogs.newest(), 1));
    EXPECT_EQ(content.dialogs.numOpen(), 0);

    const auto disk = browsertest::presetsOnDisk(*processor);
    // Tuba.preset and Oboe.preset both hold a preset named "Horn", and they are listed under that
    // name, not under their file names.
    EXPECT_TRUE(disk.contains("User|Default|Horn") && disk.contains("User|Reeds|Horn")) << disk.joinIntoString(", ");
    // Each later copy reloaded the store, so the window lists it at once.
    EXPECT_NE(processor->presetStore.findUserLibrary("User"), nullptr);
    // The import copies: the source files are still in Downloads.
    EXPECT_TRUE(single.existsAsFile() && bank.getChildFile("Oboe.preset").existsAsFile());

    // "No" to a bank imports nothing.
    content.importItems({downloads.getChildFile("Reeds.bank")});
    // Answer 0 to the bank question ends the import with no further dialog.
    ASSERT_TRUE(browsertest::answer(content.dialogs.newest(), 0));
    EXPECT_EQ(content.dialogs.numOpen(), 0);
    EXPECT_EQ(browsertest::presetsOnDisk(*processor), disk);
}

TEST_F(PresetBrowserWindowTest, OpenPresetFolderHandsThePathToTheFileBrowserAndHidesTheWindow)
{
    PresetBrowserWindow window(processor.get(), nullptr);
    window.setVisible(true);
    auto& content = window.getContent();
    juce::Array<juce::File> opened;
    // Replaces the launcher with a recorder; returning true reports success.
    content.openFolder = [&opened](const juce::File& folder)
    {
        opened.add(folder);
        return true;
    };

    content.openFolderButton.onClick();
    EXPECT_EQ(opened, juce::Array<juce::File>{processor->userPresetDir});
    EXPECT_FALSE(window.isVisible());

    // The folder does not exist yet: nothing is opened, the window still hides.
    window.setVisible(true);
    ASSERT_TRUE(processor->userPresetDir.deleteRecursively());
    content.openFolderButton.onClick();
    // With the folder gone, the callback is never reached.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_FALSE(window.isVisible());
}

TEST(FolderBrowser, GetsThePathAsOneArgumentThatNoShellReads)
{
    TemporaryHome home;
    // A stand-in for xdg-open that records its arguments, one per line.
    const auto bin = home.folder().getChildFile("bin");
    const auto record = home.folder().getChildFile("args.txt");
    ASSERT_TRUE(bin.createDirectory());
    const auto script = bin.getChildFile("xdg-open");
    ASSERT_TRUE(script.replaceWithText("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                           record.getFullPathName() + "\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE(script.setExecutePermission(true));
    // The script's folder is put first on PATH so the launcher finds it by name; PATH is restored
    // after the wait.
    const auto path = juce::SystemStats::getEnvironmentVariable("PATH", {});
    ::setenv("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);

    // The name holds double quotes, a semicolon, a $(...) substitution and backticks. If a shell
    // parsed it, the embedded touch would create a file named "pwned".
    const auto folder = home.folder().getChildFile("My \"Presets\"; $(touch pwned) `id`");
    ASSERT_TRUE(folder.createDirectory());
    juce::ChildProcess process;
    // Only the start of the process is checked here; the launcher is not waited for.
    ASSERT_TRUE(startFolderBrowser(process, folder));
    // The launcher is not waited for; its record appears once it has run.
    EXPECT_TRUE(uitest::pumpUntil([&record] { return record.getSize() > 0; }));
    ::setenv("PATH", path.toRawUTF8(), 1);

    // One recorded line, equal to the full path, shows that the path came through as a single
    // argument and was not split.
    EXPECT_EQ(record.loadFileAsString(), folder.getFullPathName() + "\n");
    EXPECT_FALSE(home.folder().getChildFile("pwned").exists());
    // Both the home folder and the working directory are checked, since a shell would run touch in
    // either.
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("pwned").exists());
}

TEST_F(PresetBrowserWindowTest, ClosingTheWindowWithDialogsOpenLeavesNothingBehind)
{
    auto window = std::make_unique<PresetBrowserWindow>(processor.get(), nullptr);
    window->setVisible(true);
    EXPECT_EQ(window->getName(), "Preset Browser");
    // The content starts 1200 px wide.
    EXPECT_EQ(window->getContentComponent()->getWidth(), 1200);

    // Closing only hides.
    window->closeButtonPressed();
    EXPECT_FALSE(window->isVisible());

    auto& content = window->getContent();
    content.newLibraryButton.onClick();
    // Two dialogs are open: the create-library prompt and the question for the bank import.
    content.importItems({home.folder().getChildFile("Some.bank")});
    // The SafePointer becomes null when its dialog is deleted.
    juce::Component::SafePointer<PresetDialog> first(content.dialogs.newest());
    ASSERT_EQ(content.dialogs.numOpen(), 2);

    window.reset();
    EXPECT_EQ(first, nullptr);
    EXPECT_TRUE(
        uitest::pumpUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    // The unanswered prompts created nothing.
    EXPECT_EQ(processor->presetStore.findLibrary("Some"), nullptr);
}

TEST_F(PresetBrowserWindowTest, GalleryRendersTheWindowAndItsDialogs)
{
    // A known font keeps the rendered snapshot the same from run to run.
    loadDefaultUiFont();
    Content content(processor.get(), nullptr);
    content.setSize(1200, 600);
    click(content.descriptorModel, "Bright");
    click(content.bankModel, "Warm");
    // Leaves the "Warm" bank selected and the descriptor filter cleared.
    click(content.descriptorModel, "All");
    auto image = uitest::snapshot(content);
    uitest::saveArtefact(image, "browser-window.png");
    // A selected filter row is tinted with the accent; the background is black.
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(150, 300), juce::Colours::black));
    // Samples the middle of the "Warm" row: 24 px rows starting at y 74, offset 12. Green ahead of
    // red by more than 20 shows the accent tint.
    const auto warmRow = image.getPixelAt(140, 74 + 24 * content.bankModel.items.indexOf("Warm") + 12);
    EXPECT_GT(warmRow.getGreen(), warmRow.getRed() + 20);

    content.newLibraryButton.onClick();
    ASSERT_NE(content.dialogs.newest(), nullptr);
    uitest::saveArtefact(uitest::snapshot(*content.dialogs.newest()), "browser-create-library.png");
    // Neither item exists, yet each raises its dialog: the bank choice for the preset file, then
    // the question for the bank.
    content.importItems({home.folder().getChildFile("Pads.bank"), home.folder().getChildFile("Glow.preset")});
    ASSERT_NE(content.dialogs.newest(), nullptr);
    uitest::saveArtefact(uitest::snapshot(*content.dialogs.newest()), "browser-choose-bank.png");
    browsertest::answer(content.dialogs.newest(), 0);
    ASSERT_NE(content.dialogs.newest(), nullptr);
    uitest::saveArtefact(uitest::snapshot(*content.dialogs.newest()), "browser-import-bank.png");
    browsertest::answer(content.dialogs.newest(), 0);
    content.importItems({home.folder().getChildFile("Missing.library")});
    ASSERT_NE(content.dialogs.newest(), nullptr);
    uitest::saveArtefact(uitest::snapshot(*content.dialogs.newest()), "browser-import-failed.png");
    // Closes every dialog the gallery left open.
    content.dialogs.closeAll();
}

TEST_F(PresetBrowserWindowTest, TheFileDialogOffersFoldersAndFilesFromTheHomeFolder)
{
    Content content(processor.get(), nullptr);
    const auto library = home.folder().getChildFile("Brass.library");
    ASSERT_TRUE(library.createDirectory());
    const auto file = home.folder().getChildFile("Horn.preset");
    ASSERT_TRUE(file.replaceWithText("<PRESET/>"));

    // The chooser opens asynchronously, so messages are pumped until it is modal.
    content.importButton.onClick();
    ASSERT_TRUE(uitest::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    EXPECT_EQ(dialog->getName(), "Select an Morvane preset library/bank/file");

    // Searches the dialog's component tree depth first; the std::function captures itself to
    // recurse.
    std::function<juce::FileBrowserComponent*(juce::Component*)> findBrowser =
        [&findBrowser](juce::Component* c) -> juce::FileBrowserComponent*
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*>(c))
            return browser;
        for (auto* child : c->getChildren())
            if (auto* found = findBrowser(child))
                return found;
        return nullptr;
    };
    auto* browser = findBrowser(dialog);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->getRoot(), home.folder());
    // In open mode, both a library folder and a preset file can be selected.
    EXPECT_TRUE(browser->isDirectorySuitable(library));
    EXPECT_TRUE(browser->isFileSuitable(file));
    EXPECT_FALSE(browser->isSaveMode());

    // Cancelled: nothing is imported.
    dialog->exitModalState(0);
    EXPECT_TRUE(uitest::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    // Runs the posted result callback before the store is checked.
    ASSERT_TRUE(uitest::pumpPostedMessages());
    EXPECT_EQ(processor->presetStore.findLibrary("Brass"), nullptr);
}
