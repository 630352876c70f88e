/*
 * Tests PresetSaver against real folders under a temporary home. Each test builds a store over a
 * factory folder and a user folder, then saves or creates libraries and banks through the saver.
 * It checks the result in the store in memory and, through reread, in a second store read from
 * disk. Members are built in declaration order, so the store exists before the saver built on it.
 * SetUp initialises the store before each test body runs.
 */
#include "presets/PresetSaver.h"
#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "support/PresetStoreBuilder.h"

#include <gtest/gtest.h>

using namespace storebuilder;

namespace
{
class PresetSaverTest : public ::testing::Test
{
  protected:
    // Declared first because the factory and user initialisers below call home.presets().
    TemporaryHome home;
    juce::File factory = home.presets().getChildFile("Factory");
    juce::File user = home.presets().getChildFile("User");
    PresetStore store;
    PresetSaver saver{store};

    void SetUp() override { store.initialise(factory, user); }

    // Volume is the only global setting, so a test can tell which save's patch reached the disk.
    static PresetData patchWithVolume(double volume)
    {
        PresetData patch;
        patch.globalSettings.setProperty("volume", volume, nullptr);
        return patch;
    }

    // A second store over the same folders sees only what was written, so it proves a change
    // reached disk and not just memory.
    PresetStore reread() const
    {
        PresetStore fresh;
        fresh.initialise(factory, user);
        return fresh;
    }

    // Returns null at the first missing library, bank or preset, so callers can assert on null
    // instead of dereferencing a missing step.
    static const Preset* find(PresetStore& s, const juce::String& library, const juce::String& bank,
                              const juce::String& name)
    {
        auto* lib = s.findUserLibrary(library);
        auto* b = lib != nullptr ? lib->findBank(bank) : nullptr;
        return b != nullptr ? b->findPreset(name) : nullptr;
    }

    // Makes the user folder a plain file, so no write below it can succeed, whatever the
    // process may do.
    void blockUserFolder() const
    {
        // A fatal assertion in a void helper returns only from the helper; the calling test goes
        // on.
        ASSERT_TRUE(user.deleteRecursively());
        ASSERT_TRUE(user.replaceWithText("not a folder"));
    }
};
} // namespace

TEST_F(PresetSaverTest, OffersUserLibrariesInStoreOrderWithUserInFront)
{
    // "User" is offered even before any user library exists.
    EXPECT_EQ(saver.libraryNames(), juce::StringArray("User"));

    addLibrary(store, "Pads");
    addLibrary(store, "Factory Two", true);
    addLibrary(store, "User");
    addLibrary(store, "Keys");
    addLibrary(store, "Pads");
    // Traced: Pads comes first as added, and Factory Two (added with the flag) is dropped. User
    // keeps its added place, then Keys; the second Pads is not repeated.
    EXPECT_EQ(saver.libraryNames(), juce::StringArray("Pads", "User", "Keys"));
}

TEST_F(PresetSaverTest, OffersCustomFirstThenTheBanksSortedIgnoringCase)
{
    auto& lib = addLibrary(store, "Mine");
    for (const auto* bank : {"custom", "Pads", "Custom", "bass"})
        addBank(lib, bank);

    // Only the exact "Custom" merges into the front entry. Lowercase "custom" is sorted with bass
    // and Pads, ignoring case.
    EXPECT_EQ(saver.bankNames("Mine"), juce::StringArray("Custom", "bass", "custom", "Pads"));
    EXPECT_EQ(saver.bankNames("Nowhere"), juce::StringArray("Custom"));
    // The factory library of that name is not where saving goes.
    EXPECT_EQ(saver.bankNames("Factory"), juce::StringArray("Custom"));
}

TEST_F(PresetSaverTest, SavesIntoANewLibraryAndBankOnDisk)
{
    // "  Mine " and " Pads" are trimmed to Mine and Pads, neither of which existed, so both
    // folders are made.
    const auto result = saver.save({"Warm Pad", "  Mine ", " Pads", std::nullopt, {}}, patchWithVolume(0.5));

    EXPECT_EQ(result.outcome, PresetSaver::Outcome::saved);
    EXPECT_EQ(result.location, PresetLocation("Mine", "Pads", "Warm Pad"));
    EXPECT_TRUE(user.getChildFile("Mine.library/Pads.bank/Warm Pad.preset").existsAsFile());

    auto disk = reread();
    const auto* saved = find(disk, "Mine", "Pads", "Warm Pad");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(static_cast<double>(patchOf(*saved).globalSettings["volume"]), 0.5);
}

TEST_F(PresetSaverTest, BlankLibraryAndBankSaveIntoUserCustomAndABlankNameSavesNothing)
{
    // A blank library and bank fall back to User and Custom.
    EXPECT_EQ(saver.save({"Lead", " ", "", std::nullopt, {}}, {}).location, PresetLocation("User", "Custom", "Lead"));
    EXPECT_NE(find(store, "User", "Custom", "Lead"), nullptr);

    const auto before = contents(store);
    // A name of only spaces trims to empty: nothing is saved and the store is unchanged.
    EXPECT_EQ(saver.save({"   ", "User", "Custom", std::nullopt, {}}, {}).outcome, PresetSaver::Outcome::nothingToSave);
    EXPECT_EQ(contents(store), before);
}

TEST_F(PresetSaverTest, ASameNamedFactoryLibraryDoesNotStopTheSave)
{
    // Adds a user library named like the factory one; the save goes to that user library.
    addLibrary(store, "Factory");
    const auto result = saver.save({"Mine", "Factory", "Default", std::nullopt, {}}, {});

    EXPECT_EQ(result.outcome, PresetSaver::Outcome::saved);
    EXPECT_NE(find(store, "Factory", "Default", "Mine"), nullptr);
    auto disk = reread();
    EXPECT_NE(find(disk, "Factory", "Default", "Mine"), nullptr);
    // The user library of that name now takes the built-in Init, as a fresh start gives it.
    EXPECT_EQ(contents(store), contents(disk));
}

TEST_F(PresetSaverTest, AsksBeforeOverwritingTheSameNameOrTheSameFile)
{
    addBank(addLibrary(store, "User"), "Custom", {"Pad", "Pad_1", "Lead"});
    // Puts the bank on disk so the overwrite checks work against real files.
    ASSERT_TRUE(writeUserLibraries(store));

    struct Case
    {
        const char* name;
        const char* overwritten; // null: nothing
    };
    // "Pad/1" shares Pad_1's file and " Lead " trims to Lead, so both count as overwrites. "pad"
    // differs only in case and is not one.
    const Case cases[] = {{"Pad", "Pad"}, {"Pad/1", "Pad_1"}, {" Lead ", "Lead"}, {"pad", nullptr}, {"Bass", nullptr}};
    for (const auto& c : cases)
    {
        const auto preset = saver.presetOverwrittenBy("User", "Custom", c.name);
        if (c.overwritten == nullptr)
            EXPECT_FALSE(preset) << c.name;
        else
            EXPECT_TRUE(preset && preset->name == c.overwritten) << c.name;
    }
    // A bank that doesn't exist has nothing to overwrite.
    EXPECT_FALSE(saver.presetOverwrittenBy("User", "Elsewhere", "Pad"));
}

TEST_F(PresetSaverTest, OverwritingKeepsIdAndMetadataAndReplacesThePatch)
{
    ASSERT_EQ(saver.save({"Pad", "User", "Custom", std::nullopt, {}}, patchWithVolume(0.1)).outcome,
              PresetSaver::Outcome::saved);
    PresetMetadata byAnn;
    byAnn.author = "Ann";
    // A same-named save without agreement still replaces the preset, here setting the author to
    // Ann.
    ASSERT_EQ(saver.save({"Pad", "User", "Custom", byAnn, {}}, patchWithVolume(0.1)).outcome,
              PresetSaver::Outcome::saved);
    const auto id = find(store, "User", "Custom", "Pad")->uuid;

    // Passing the presetOverwrittenBy result is the agreement to overwrite. With no metadata
    // given, the id and author stay and only the patch changes.
    ASSERT_EQ(saver.save({"Pad", "User", "Custom", std::nullopt, saver.presetOverwrittenBy("User", "Custom", "Pad")},
                         patchWithVolume(0.9))
                  .outcome,
              PresetSaver::Outcome::saved);

    auto disk = reread();
    const auto& presets = disk.findUserLibrary("User")->findBank("Custom")->presets;
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets[0].uuid, id);
    EXPECT_EQ(presets[0].metadata.author, "Ann");
    EXPECT_EQ(static_cast<double>(patchOf(presets[0]).globalSettings["volume"]), 0.9);
}

TEST_F(PresetSaverTest, OverwritingTheSameFileUnderAnotherNameRenamesThatPreset)
{
    saver.save({"Pad_1", "User", "Custom", std::nullopt, {}}, patchWithVolume(0.1));
    const auto id = find(store, "User", "Custom", "Pad_1")->uuid;

    // "Pad/1" maps to Pad_1's file, so the agreed overwrite renames that preset and keeps its id.
    // Exactly one preset file is left.
    saver.save({"Pad/1", "User", "Custom", std::nullopt, saver.presetOverwrittenBy("User", "Custom", "Pad/1")},
               patchWithVolume(0.7));

    auto disk = reread();
    const auto& presets = disk.findUserLibrary("User")->findBank("Custom")->presets;
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets[0].metadata.name, "Pad/1");
    EXPECT_EQ(presets[0].uuid, id);
    EXPECT_EQ(user.getChildFile("User.library/Custom.bank").getNumberOfChildFiles(juce::File::findFiles, "*.preset"),
              1);
}

TEST_F(PresetSaverTest, SavingWithoutAgreementNeverLosesTheOtherPresetOfTheSameFile)
{
    saver.save({"Pad_1", "User", "Custom", std::nullopt, {}}, {});
    // No agreement is passed here, so Pad_1's file must survive and "Pad/1" goes elsewhere; the
    // expected list holds both.
    saver.save({"Pad/1", "User", "Custom", PresetMetadata(), {}}, {});

    auto disk = reread();
    auto names = contents(disk);
    // Case-sensitive sort, so the expected order is fixed.
    names.sort(false);
    EXPECT_EQ(names, juce::StringArray("Factory|Default|Init", "User|Custom|Pad/1", "User|Custom|Pad_1"));
}

TEST_F(PresetSaverTest, MetadataFromTheEditorIsSavedUnderTheGivenName)
{
    PresetMetadata entered;
    // The save's own name field wins over this one.
    entered.name = "ignored";
    entered.author = "Bo";
    entered.category = "Pad";
    // A zero creation time is replaced by a real one on the first save and then kept on later
    // saves.
    entered.dateCreated = juce::Time(0);

    saver.save({"Glass", "User", "Custom", entered, {}}, {});
    auto* fresh = find(store, "User", "Custom", "Glass");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->metadata.author, "Bo");
    EXPECT_GT(fresh->metadata.dateCreated.toMilliseconds(), 0);

    const auto created = fresh->metadata.dateCreated;
    entered.author = "Cy";
    saver.save({"Glass", "User", "Custom", entered, {}}, {});
    fresh = find(store, "User", "Custom", "Glass");
    EXPECT_EQ(fresh->metadata.author, "Cy");
    EXPECT_EQ(fresh->metadata.name, "Glass");
    EXPECT_EQ(fresh->metadata.dateCreated, created);
    EXPECT_EQ(store.findUserLibrary("User")->findBank("Custom")->presets.size(), 1);
}

TEST_F(PresetSaverTest, AnUnwritableFolderReportsTheFailure)
{
    // The user folder is now a plain file, so the save must report writeFailed.
    blockUserFolder();
    const auto result = saver.save({"Lost", "User", "Custom", std::nullopt, {}}, {});
    EXPECT_EQ(result.outcome, PresetSaver::Outcome::writeFailed);
}

TEST_F(PresetSaverTest, NewLibrariesAndBanksAreMadeOnDiskOnlyOnce)
{
    using Outcome = PresetSaver::Outcome;
    EXPECT_EQ(saver.createLibrary("Keys").outcome, Outcome::saved);
    EXPECT_EQ(saver.createLibrary("Keys").outcome, Outcome::exists);
    // "Factory" counts as existing because of the factory library, and a blank name also reports
    // exists.
    EXPECT_EQ(saver.createLibrary("Factory").outcome, Outcome::exists);
    EXPECT_EQ(saver.createLibrary("").outcome, Outcome::exists);
    EXPECT_TRUE(user.getChildFile("Keys.library/manifest.xml").existsAsFile());

    // The Strings library did not exist; making the bank makes the library too, as the reread
    // shows.
    EXPECT_EQ(saver.createBank("Strings", "Warm").outcome, Outcome::saved);
    EXPECT_EQ(saver.createBank("Strings", "Warm").outcome, Outcome::exists);
    EXPECT_EQ(saver.createBank("Strings", "").outcome, Outcome::exists);
    // Banks cannot be made in a factory library.
    EXPECT_EQ(saver.createBank("Factory", "Mine").outcome, Outcome::factoryLibrary);
    EXPECT_EQ(reread().findUserLibrary("Strings")->getBankNames(), juce::StringArray("Warm"));
    EXPECT_EQ(store.findUserLibrary("Strings")->getBankNames(), juce::StringArray("Warm"));
}

TEST_F(PresetSaverTest, TheSaveDialogOffersNamesNotYetOnDiskBesideTheStoresOwn)
{
    addBank(addLibrary(store, "Mine"), "Pads");
    // Dialog names join after the store's own; a blank is dropped and Mine is not doubled.
    EXPECT_EQ(saver.libraryNames({"Keys", "Mine", ""}), juce::StringArray("User", "Mine", "Keys"));
    // Extra banks are sorted with the store's, with Custom still first.
    EXPECT_EQ(saver.bankNames("Mine", {"bass", "Pads", "Custom"}), juce::StringArray("Custom", "bass", "Pads"));
}

// A user who removes the whole preset folder while the program runs still saves: the folders,
// the one that holds the lock of every change among them, are made again.
TEST_F(PresetSaverTest, ASaveAfterThePresetFolderWasRemovedMakesItAgain)
{
    ASSERT_EQ(saver.save({"Before", "User", "Custom", std::nullopt, {}}, patchWithVolume(0.5)).outcome,
              PresetSaver::Outcome::saved);
    // The store still remembers Before in memory while its folders are gone.
    ASSERT_TRUE(home.presets().deleteRecursively());

    EXPECT_EQ(saver.save({"After", "User", "Custom", std::nullopt, {}}, patchWithVolume(0.25)).outcome,
              PresetSaver::Outcome::saved);
    auto fresh = reread();
    EXPECT_NE(find(fresh, "User", "Custom", "After"), nullptr);
    // Before is absent on disk, because the save made the folders again rather than restoring the
    // old contents.
    EXPECT_EQ(find(fresh, "User", "Custom", "Before"), nullptr);
}
