#include <gtest/gtest.h>

#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "presets/PresetManifest.h"
#include "presets/PresetSaver.h"
#include "presets/PresetStore.h"
#include "presets/PresetTarget.h"
#include "support/FolderSnapshot.h"
#include "support/PresetStoreBuilder.h"
#include "support/ScopedFileSizeLimit.h"

#include <functional>

namespace
{
// Builds a preset with only its name set; every other field keeps Preset's defaults.
Preset makePreset(const juce::String& name)
{
    Preset p;
    p.metadata.name = name;
    return p;
}

// Builds a bank in memory only. Names may repeat, which one test below relies on.
PresetBank makeBank(const juce::String& name, std::initializer_list<const char*> presetNames)
{
    PresetBank bank;
    bank.name = name;
    for (const auto* n : presetNames)
        bank.presets.add(makePreset(n));
    return bank;
}

// Every file below root, as relative paths, sorted.
juce::StringArray filesBelow(const juce::File& root)
{
    juce::StringArray paths;
    // The search is recursive and lists directories as well as files. Sorting afterwards makes
    // comparisons independent of the file system's listing order.
    for (const auto& f : root.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
        paths.add(f.getRelativePathFrom(root));
    paths.sort(false);
    return paths;
}

// Lists "library|bank|preset" for one kind of library, sorted so two stores compare equal whatever
// their internal order.
juce::StringArray presetNamesOf(const PresetStore& store, bool factory)
{
    juce::StringArray names;
    for (const auto& library : store.libraries)
        if (library.isFactory == factory)
            for (const auto& bank : library.banks)
                for (const auto& preset : bank.presets)
                    names.add(library.name + "|" + bank.name + "|" + preset.metadata.name);
    names.sort(false);
    return names;
}

// Lists the uuids of user presets only, as text, sorted.
juce::StringArray uuidsOf(const PresetStore& store)
{
    juce::StringArray ids;
    for (const auto& library : store.libraries)
        if (!library.isFactory)
            for (const auto& bank : library.banks)
                for (const auto& preset : bank.presets)
                    ids.add(preset.uuid.toString());
    ids.sort(false);
    return ids;
}

// Every user preset as "library|bank|preset" followed by its file text, sorted: a store whose
// memory matches the disk gives what a fresh scan gives.
juce::StringArray userPresetTexts(const PresetStore& store)
{
    juce::StringArray texts;
    for (const auto& library : store.libraries)
        if (!library.isFactory)
            for (const auto& bank : library.banks)
                for (const auto& preset : bank.presets)
                    texts.add(library.name + "|" + bank.name + "|" + preset.metadata.name + "\n" +
                              preset.toValueTree().createXml()->toString());
    texts.sort(false);
    return texts;
}

// Scans the same folders into a new store, so comparing against it checks memory against disk.
PresetStore storeOnDisk(const juce::File& factory, const juce::File& user)
{
    PresetStore fresh;
    fresh.initialise(factory, user);
    return fresh;
}

juce::StringArray prefixed(const juce::String& prefix, const juce::StringArray& paths)
{
    juce::StringArray out;
    for (const auto& path : paths)
        out.add(prefix + path);
    return out;
}

int numberOfFilesBelow(const juce::File& folder)
{
    return folder.findChildFiles(juce::File::findFiles, true, "*").size();
}

void writeText(const juce::File& file, const juce::String& text)
{
    // Creates the parent folder first so the helper can write at any depth. A failed assertion
    // ends only the helper.
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText(text));
}

// The fixture's factory and user folders sit under the temporary home's presets folder. Neither is
// created here.
class PresetStoreTest : public ::testing::Test
{
  protected:
    TemporaryHome home;
    juce::File factory = home.presets().getChildFile("Factory");
    juce::File user = home.presets().getChildFile("User");
    PresetStore store;

    // Adds a library to memory only. The returned reference points into store.libraries, which a
    // later add may reallocate, so use it before adding again.
    PresetLibrary& addUserLibrary(const juce::String& name)
    {
        PresetLibrary library;
        library.name = name;
        store.libraries.add(library);
        return store.libraries.getReference(store.libraries.size() - 1);
    }

    // Scans the fixture's folders afresh, leaving the store under test as it is.
    PresetStore reread()
    {
        PresetStore fresh;
        fresh.initialise(factory, user);
        return fresh;
    }

    void writeFactoryPreset(const juce::String& relativePath, const Preset& preset)
    {
        const auto file = factory.getChildFile(relativePath);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(preset.writeToFile(file));
    }
};
} // namespace

TEST_F(PresetStoreTest, EmptyFoldersGiveTheBuiltInFactoryInitPreset)
{
    // With empty folders, initialise creates the user folder only and writes no file. The built-in
    // Init preset exists in memory alone.
    store.initialise(factory, user);

    EXPECT_TRUE(user.isDirectory());
    EXPECT_FALSE(factory.exists());
    EXPECT_TRUE(filesBelow(user).isEmpty());

    ASSERT_EQ(store.libraries.size(), 1);
    const auto& library = store.libraries.getReference(0);
    EXPECT_EQ(library.name, "Factory");
    EXPECT_TRUE(library.isFactory);
    ASSERT_EQ(library.banks.size(), 1);
    EXPECT_EQ(library.banks.getReference(0).name, "Default");
    ASSERT_EQ(library.banks.getReference(0).presets.size(), 1);

    const auto& init = library.banks.getReference(0).presets.getReference(0);
    EXPECT_EQ(init.metadata.name, "Init");
    EXPECT_EQ(init.metadata.author, "Brightmoor Audio");
    EXPECT_EQ(init.metadata.description, "Empty preset");
    EXPECT_EQ(init.metadata.category, "None");
    EXPECT_EQ(init.metadata.version, "1.0.5");
    EXPECT_FALSE(init.uuid.isNull());
    const auto& settings = init.data.globalSettings;
    // The built-in global settings come in this order with these types: volume as a double 0.125,
    // keytrackCentre as an int 60 and bpm as a double 120. Pan's value is not checked.
    ASSERT_EQ(settings.getNumProperties(), 4);
    EXPECT_EQ(settings.getPropertyName(0).toString(), "volume");
    EXPECT_EQ(settings.getPropertyName(1).toString(), "pan");
    EXPECT_EQ(settings.getPropertyName(2).toString(), "keytrackCentre");
    EXPECT_EQ(settings.getPropertyName(3).toString(), "bpm");
    EXPECT_TRUE(settings["volume"].isDouble());
    EXPECT_EQ(static_cast<double>(settings["volume"]), 0.125);
    EXPECT_TRUE(settings["keytrackCentre"].isInt());
    EXPECT_EQ(static_cast<int>(settings["keytrackCentre"]), 60);
    EXPECT_TRUE(settings["bpm"].isDouble());
    EXPECT_EQ(static_cast<double>(settings["bpm"]), 120.0);
    EXPECT_TRUE(init.data.components.isEmpty());
}

TEST_F(PresetStoreTest, ScanReadsManifestsFallsBackToFolderNamesAndSkipsBadPresets)
{
    // A file name need not match its preset: "Other name.preset" is listed as "Named Inside". A
    // preset with no uuid, with broken XML or with no METADATA is skipped.
    writeFactoryPreset("Factory.library/Default.bank/Long Flute.preset", makePreset("Long Flute"));
    writeFactoryPreset("Factory.library/Default.bank/Other name.preset", makePreset("Named Inside"));
    writeText(factory.getChildFile("Factory.library/Default.bank/no-uuid.preset"),
              "<PRESET><METADATA name=\"Lost\" version=\"1.0.5\"/></PRESET>");
    writeText(factory.getChildFile("Factory.library/Default.bank/broken.preset"), "<PRESET uuid=");
    writeText(factory.getChildFile("Factory.library/Default.bank/no-metadata.preset"),
              "<PRESET uuid=\"0123456789abcdef0123456789abcdef\"/>");

    // User libraries cover each manifest case. An unreadable manifest falls back to the folder
    // name without ".library", and "My.Pads" keeps its inner dot. A manifest's root tag is not
    // checked, so name and description are read from WHATEVER, while isFactory is ignored. A bank
    // manifest without a name gives "Untitled Bank", a library manifest without one gives
    // "Untitled Library", and a folder without the suffix is not a library.
    writeText(user.getChildFile("My.Pads.library/manifest.xml"), "not xml at all");
    writeText(user.getChildFile("Keys.library/manifest.xml"),
              "<WHATEVER name=\"Keys Library\" description=\"Pianos\" isFactory=\"1\"/>");
    writeText(user.getChildFile("Keys.library/Empty.bank/manifest.xml"), "<BANK_MANIFEST description=\"d\"/>");
    writeText(user.getChildFile("Nameless.library/manifest.xml"), "<LIBRARY_MANIFEST/>");
    ASSERT_TRUE(user.getChildFile("not a library").createDirectory());

    store.initialise(factory, user);

    // Factory first, then user libraries; "Factory" already exists so only Init is added to it.
    auto* factoryLibrary = store.findLibrary("Factory");
    ASSERT_NE(factoryLibrary, nullptr);
    EXPECT_EQ(&store.libraries.getReference(0), factoryLibrary);
    EXPECT_TRUE(factoryLibrary->isFactory);
    ASSERT_EQ(factoryLibrary->banks.size(), 1);
    juce::StringArray names;
    for (const auto& p : factoryLibrary->banks.getReference(0).presets)
        names.add(p.metadata.name);
    names.sort(false);
    // A scanned Factory library that has no Init gets the built-in one added to its Default bank.
    EXPECT_EQ(names, juce::StringArray({"Init", "Long Flute", "Named Inside"}));

    auto* pads = store.findLibrary("My.Pads");
    ASSERT_NE(pads, nullptr);
    EXPECT_FALSE(pads->isFactory);

    auto* keys = store.findLibrary("Keys Library");
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->isFactory); // whatever the manifest says
    EXPECT_EQ(keys->description, "Pianos");
    EXPECT_EQ(keys->getBankNames(), juce::StringArray({"Untitled Bank"}));
    EXPECT_EQ(keys->banks.getReference(0).description, "d");

    EXPECT_NE(store.findLibrary("Untitled Library"), nullptr);
    // The four libraries are Factory, My.Pads, Keys Library and Untitled Library.
    EXPECT_EQ(store.libraries.size(), 4);
    // findLibrary matches the exact, case-sensitive name from the manifest, not the folder name.
    EXPECT_EQ(store.findLibrary("factory"), nullptr);
    EXPECT_EQ(store.findLibrary("Keys"), nullptr);
}

TEST_F(PresetStoreTest, SavedPresetsComeBackFromDiskInTheirFileFormat)
{
    store.initialise(factory, user);
    PresetSaver saver(store);
    PresetData slow;
    slow.globalSettings.setProperty("bpm", 100.0, nullptr);
    // A save request lists the preset name, library, bank, optional metadata and the entry it
    // overwrites. Saving into a library or bank that does not exist creates it.
    ASSERT_TRUE(saver.save({"Bass", "User", "Default", std::nullopt, {}}, slow).outcome == PresetSaver::Outcome::saved);
    ASSERT_TRUE(saver.save({"Lead", "User", "Default", std::nullopt, {}}, {}).outcome == PresetSaver::Outcome::saved);
    ASSERT_TRUE(saver.createBank("User", "Empty").outcome == PresetSaver::Outcome::saved);

    // Every library and bank folder gets a manifest.xml, and each preset file is named after its
    // preset.
    EXPECT_EQ(filesBelow(user),
              juce::StringArray({"User.library", "User.library/Default.bank", "User.library/Default.bank/Bass.preset",
                                 "User.library/Default.bank/Lead.preset", "User.library/Default.bank/manifest.xml",
                                 "User.library/Empty.bank", "User.library/Empty.bank/manifest.xml",
                                 "User.library/manifest.xml"}));
    // Nothing of a change is left beside the folders once it is done.
    auto expectedBelowPresets = prefixed("User/", filesBelow(user));
    // Only the User folder lies under presets, so a finished change leaves no scratch or journal
    // file beside it.
    expectedBelowPresets.insert(0, "User");
    EXPECT_EQ(filesBelow(home.presets()), expectedBelowPresets);

    const auto libraryManifest = juce::parseXML(user.getChildFile("User.library/manifest.xml"));
    ASSERT_NE(libraryManifest, nullptr);
    EXPECT_EQ(libraryManifest->getTagName(), "LIBRARY_MANIFEST");
    // A library manifest holds name, description and isFactory in that order, with isFactory "0"
    // for user libraries, and is written with CRLF endings.
    ASSERT_EQ(libraryManifest->getNumAttributes(), 3);
    EXPECT_EQ(libraryManifest->getAttributeName(0), "name");
    EXPECT_EQ(libraryManifest->getAttributeName(1), "description");
    EXPECT_EQ(libraryManifest->getAttributeName(2), "isFactory");
    EXPECT_EQ(libraryManifest->getStringAttribute("isFactory"), "0");
    const auto bankManifest = juce::parseXML(user.getChildFile("User.library/Empty.bank/manifest.xml"));
    ASSERT_NE(bankManifest, nullptr);
    EXPECT_EQ(bankManifest->getTagName(), "BANK_MANIFEST");
    EXPECT_EQ(bankManifest->getStringAttribute("name"), "Empty");
    EXPECT_TRUE(user.getChildFile("User.library/manifest.xml").loadFileAsString().contains("\r\n"));

    // Memory holds what the disk holds.
    auto back = reread();
    EXPECT_EQ(presetNamesOf(back, false), presetNamesOf(store, false));
    EXPECT_EQ(uuidsOf(back), uuidsOf(store));
    EXPECT_EQ(userPresetTexts(back), userPresetTexts(store));
    // The patch read back from disk keeps the saved bpm of 100.
    EXPECT_EQ(storebuilder::patchOf(*back.findLibrary("User")->findBank("Default")->findPreset("Bass")).getBpm(),
              100.0);
}

TEST_F(PresetStoreTest, ADeletedPresetGoesToTheTrashWithARestorableRecordAndNothingElseIsWritten)
{
    store.initialise(factory, user);
    addUserLibrary("User").addBank(makeBank("Pads", {"Warm", "Cold"}));
    // Writes the libraries built in memory to disk, so the store and the folder start out
    // matching.
    ASSERT_TRUE(storebuilder::writeUserLibraries(store));
    const auto warm = user.getChildFile("User.library/Pads.bank/Warm.preset");
    // Taking the snapshot first lets changedPaths show that only the removed preset's path
    // changed, with no manifest rewritten.
    const auto before = folderSnapshot(user);

    ASSERT_EQ(PresetTarget::locate(store, {"User", "Pads", "Warm"})->remove(store).outcome,
              PresetTarget::Outcome::done);

    EXPECT_EQ(changedPaths(before, folderSnapshot(user)), "User.library/Pads.bank/Warm.preset");
    EXPECT_TRUE(home.trashFiles().getChildFile("Warm.preset").existsAsFile());
    const auto info = home.trashInfo().getChildFile("Warm.preset.trashinfo").loadFileAsString();
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath="));
    // The trash record gives the original full path with spaces encoded as %20, followed by a
    // DeletionDate line.
    EXPECT_TRUE(info.contains("Path=" + warm.getFullPathName().replace(" ", "%20") + "\n"));
    EXPECT_TRUE(info.contains("\nDeletionDate=20"));
    EXPECT_EQ(presetNamesOf(store, false), juce::StringArray("User|Pads|Cold"));
}

TEST_F(PresetStoreTest, FilesABankCannotListStayWhereTheyAreAndAreReadAgainOnceTheyChange)
{
    store.initialise(factory, user);
    addUserLibrary("User").addBank(makeBank("Pads", {"Warm"}));
    ASSERT_TRUE(storebuilder::writeUserLibraries(store));
    const auto bank = user.getChildFile("User.library/Pads.bank");
    // One file is truncated but carries a uuid; the other is well formed but has none. Neither is
    // listed after the rescan.
    const juce::String cut = "<PRESET uuid=\"0123456789abcdef0123456789abcdef\"><METADATA name=\"Cut\"";
    const juce::String withoutId = "<PRESET><METADATA name=\"No Id\" version=\"1.0.5\"/></PRESET>";
    writeText(bank.getChildFile("Cut.preset"), cut);
    writeText(bank.getChildFile("No Id.preset"), withoutId);
    store.initialise(factory, user);
    EXPECT_EQ(presetNamesOf(store, false), juce::StringArray("User|Pads|Warm"));

    // A save beside them leaves them as they are.
    ASSERT_EQ(PresetSaver(store).save({"Cold", "User", "Pads", std::nullopt, {}}, {}).outcome,
              PresetSaver::Outcome::saved);
    EXPECT_EQ(bank.getChildFile("Cut.preset").loadFileAsString(), cut);
    EXPECT_EQ(bank.getChildFile("No Id.preset").loadFileAsString(), withoutId);
    EXPECT_FALSE(home.trashFiles().exists());

    // Mended by hand, one is listed at the next refresh.
    auto mended = makePreset("Mended");
    // Once a valid preset is written over Cut.preset, refresh lists it by its content, as
    // "Mended".
    ASSERT_TRUE(mended.writeToFile(bank.getChildFile("Cut.preset")));
    store.refresh();
    EXPECT_EQ(presetNamesOf(store, false), juce::StringArray("User|Pads|Cold", "User|Pads|Mended", "User|Pads|Warm"));
}

TEST_F(PresetStoreTest, ARefreshReadsWhatChangedAppearedOrVanishedAndKeepsThePlacesOfTheRest)
{
    store.initialise(factory, user);
    addUserLibrary("User").addBank(makeBank("Pads", {"One", "Two", "Three"}));
    ASSERT_TRUE(storebuilder::writeUserLibraries(store));
    const auto bank = user.getChildFile("User.library/Pads.bank");
    // Lists the bank's presets in order, adding "/author" when an author is set, so both a change
    // to one preset and its position can be seen.
    const auto order = [this]
    {
        juce::StringArray names;
        for (const auto& preset : store.findUserLibrary("User")->findBank("Pads")->presets)
            names.add(preset.metadata.name + (preset.metadata.author.isEmpty() ? "" : "/" + preset.metadata.author));
        return names;
    };
    const auto listed = order();

    // Another program changes one preset, adds one, removes one, renames the bank and adds a
    // library.
    auto changed = Preset::readFromFile(bank.getChildFile("Two.preset"));
    changed.metadata.author = "Ann";
    ASSERT_TRUE(changed.writeToFile(bank.getChildFile("Two.preset")));
    ASSERT_TRUE(makePreset("Four").writeToFile(bank.getChildFile("Four.preset")));
    ASSERT_TRUE(bank.getChildFile("One.preset").deleteFile());
    // Writing a bank manifest with a new name renames the bank in memory at the next refresh,
    // while its folder stays Pads.bank.
    ASSERT_TRUE(presetmanifest::writeManifest(bank, presetmanifest::forBank("Soft Pads", "")));
    ASSERT_TRUE(user.getChildFile("Keys.library/Piano.bank").createDirectory());
    ASSERT_TRUE(makePreset("Grand").writeToFile(user.getChildFile("Keys.library/Piano.bank/Grand.preset")));

    store.refresh();
    // The remaining presets keep their places, the changed one stays where it was and the new one
    // is added at the end.
    juce::StringArray expected = listed;
    expected.removeString("One");
    expected.set(expected.indexOf("Two"), "Two/Ann");
    expected.add("Four");
    EXPECT_EQ(store.findUserLibrary("User")->findBank("Pads"), nullptr);
    ASSERT_NE(store.findUserLibrary("User")->findBank("Soft Pads"), nullptr);
    juce::StringArray names;
    for (const auto& preset : store.findUserLibrary("User")->findBank("Soft Pads")->presets)
        names.add(preset.metadata.name + (preset.metadata.author.isEmpty() ? "" : "/" + preset.metadata.author));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(userPresetTexts(store), userPresetTexts(reread()));

    // A library folder that goes takes its presets from memory too; the built-in ones stay.
    ASSERT_TRUE(user.getChildFile("Keys.library").deleteRecursively());
    store.refresh();
    EXPECT_EQ(store.findLibrary("Keys"), nullptr);
    EXPECT_NE(store.findLibrary("Factory")->findBank("Default")->findPreset("Init"), nullptr);
    EXPECT_EQ(userPresetTexts(store), userPresetTexts(reread()));
}

TEST_F(PresetStoreTest, HostileNamesStayInsideTheUserFolderAndComeBackUnchanged)
{
    // The name is 200 two-byte characters, 400 bytes in UTF-8, longer than the 255-byte file-name
    // limit checked below.
    const juce::String longName = juce::String::repeatedString(juce::CharPointer_UTF8("\xc3\xa9"), 200);
    // The names include path separators, parent and current folder references, a home prefix,
    // outer spaces, a newline, a drive prefix, and names that differ only in a character a file
    // name cannot hold.
    const juce::StringArray names{"../x",     "/tmp/x",    "~x",  "..",  ".",   "  x ",  "a\nb",
                                  "C:\\evil", "x/../../y", "A/B", "A_B", "A:B", longName};
    const auto outside = home.folder().getChildFile("x");

    // Each name as a library, as a bank and as a preset.
    store.initialise(factory, user);
    PresetSaver saver(store);
    for (const auto& name : names)
    {
        // Each name is used once as a library, holding bank "B" and preset "P", and once as both
        // bank and preset in library "Mixed".
        ASSERT_EQ(saver.save({"P", name, "B", std::nullopt, {}}, {}).outcome, PresetSaver::Outcome::saved) << name;
        ASSERT_EQ(saver.save({name, "Mixed", name, std::nullopt, {}}, {}).outcome, PresetSaver::Outcome::saved)
            << name;
    }

    // Nothing beside the user folder (the factory folder was never made) and no file for a name
    // that reaches out.
    for (const auto& f : home.presets().findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        EXPECT_EQ(f, user);
    EXPECT_FALSE(outside.exists());
    EXPECT_FALSE(juce::File("/tmp/x.library").exists());
    for (const auto& f : user.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
    {
        EXPECT_TRUE(f.isAChildOf(user));
        // Every file name stays within 255 bytes and never starts with '.' or '~', so names are
        // escaped and shortened before they reach the disk.
        EXPECT_LE(f.getFileName().getNumBytesAsUTF8(), 255u);
        EXPECT_FALSE(f.getFileName().startsWithChar('.'));
        EXPECT_FALSE(f.getFileName().startsWithChar('~'));
    }

    // Every library, bank and preset is back after a rescan; saving each again moves no file.
    const auto before = filesBelow(user);
    auto back = reread();
    EXPECT_EQ(presetNamesOf(back, false), presetNamesOf(store, false));
    EXPECT_EQ(uuidsOf(back), uuidsOf(store));
    PresetSaver again(back);
    for (const auto& name : names)
    {
        // Each save passes the trimmed name together with the entry presetOverwrittenBy finds, so
        // it overwrites the stored preset in place and the file list stays the same.
        const auto mixed = names[names.indexOf(name)].trim();
        ASSERT_EQ(again.save({mixed, "Mixed", name, std::nullopt, again.presetOverwrittenBy("Mixed", name, mixed)}, {})
                      .outcome,
                  PresetSaver::Outcome::saved)
            << name;
    }
    EXPECT_EQ(filesBelow(user), before);
    EXPECT_FALSE(home.trashFiles().exists());
}

TEST_F(PresetStoreTest, NamesSharingAFileNameGetDistinctFilesThatStayPut)
{
    store.initialise(factory, user);
    PresetSaver saver(store);
    // "A/B" and "A_B" map to the same file name, so the second gets " (2)". The libraries "A/B"
    // and "A_B" likewise become A_B.library and A_B (2).library.
    for (const auto* name : {"A/B", "A_B", "Lead"})
        ASSERT_EQ(saver.save({name, "A/B", "Pads", std::nullopt, {}}, {}).outcome, PresetSaver::Outcome::saved);
    ASSERT_EQ(saver.save({"Third", "A_B", "Pads", std::nullopt, {}}, {}).outcome, PresetSaver::Outcome::saved);
    // Another program puts a file where the next "Lead" would go.
    writeText(user.getChildFile("A_B.library/Pads.bank/Other.preset"), "not ours");
    ASSERT_EQ(saver.save({"Other", "A/B", "Pads", std::nullopt, {}}, {}).outcome, PresetSaver::Outcome::saved);

    EXPECT_TRUE(user.getChildFile("A_B.library/Pads.bank/A_B.preset").existsAsFile());
    EXPECT_TRUE(user.getChildFile("A_B.library/Pads.bank/A_B (2).preset").existsAsFile());
    // A file the store did not write is skipped over rather than replaced: "Other" goes to "Other
    // (2).preset".
    EXPECT_EQ(user.getChildFile("A_B.library/Pads.bank/Other.preset").loadFileAsString(), "not ours");
    EXPECT_TRUE(user.getChildFile("A_B.library/Pads.bank/Other (2).preset").existsAsFile());
    EXPECT_TRUE(user.getChildFile("A_B (2).library/Pads.bank/Third.preset").existsAsFile());

    // Read back in whatever order the file system lists them and saved over: no file moves.
    const auto before = filesBelow(user);
    auto back = reread();
    EXPECT_EQ(presetNamesOf(back, false), presetNamesOf(store, false));
    PresetSaver again(back);
    for (const auto* name : {"A/B", "A_B", "Lead", "Other"})
        ASSERT_EQ(again.save({name, "A/B", "Pads", std::nullopt, again.presetOverwrittenBy("A/B", "Pads", name)}, {})
                      .outcome,
                  PresetSaver::Outcome::saved);
    EXPECT_EQ(filesBelow(user), before);
    EXPECT_FALSE(home.trashFiles().exists());

    // A new preset named like a removed one never takes over the removed one's file unseen.
    ASSERT_EQ(PresetTarget::locate(back, {"A_B", "Pads", "Third"})->remove(back).outcome, PresetTarget::Outcome::done);
    EXPECT_EQ(home.trashFiles().findChildFiles(juce::File::findFiles, false, "*").size(), 1);
    // The old Third.preset is now in the trash, so the new save may take its freed path.
    ASSERT_EQ(again.save({"Third", "A_B", "Pads", std::nullopt, {}}, {}).outcome, PresetSaver::Outcome::saved);
    EXPECT_TRUE(user.getChildFile("A_B (2).library/Pads.bank/Third.preset").existsAsFile());
}

TEST_F(PresetStoreTest, AUserFolderThatIsAFileTakesNoWrite)
{
    PresetStore elsewhere;
    const auto plainFile = home.folder().getChildFile("plain");
    writeText(plainFile, "keep me");
    // The user folder is a plain file, so every save and createLibrary fails with writeFailed. The
    // file keeps its text and no library is added to memory.
    elsewhere.initialise(factory, plainFile);
    EXPECT_EQ(PresetSaver(elsewhere).save({"P", "X", "B", std::nullopt, {}}, {}).outcome,
              PresetSaver::Outcome::writeFailed);
    EXPECT_EQ(PresetSaver(elsewhere).createLibrary("X").outcome, PresetSaver::Outcome::writeFailed);
    EXPECT_EQ(plainFile.loadFileAsString(), "keep me");
    EXPECT_EQ(elsewhere.findLibrary("X"), nullptr);
}

TEST_F(PresetStoreTest, APresetThatCannotBeWrittenLeavesTheBankAsItWas)
{
    // A user folder so deep that a long preset file name exceeds the system's path limit.
    auto deep = home.folder();
    // Adds 180-character folders until the path reaches 3900 characters. A short preset name still
    // fits at that depth, but a 190-character one pushes the path past the limit.
    while (deep.getFullPathName().length() < 3900)
        deep = deep.getChildFile(juce::String::repeatedString("d", 180));
    ASSERT_TRUE(deep.createDirectory());

    PresetStore deepStore;
    deepStore.initialise(factory, deep);
    PresetSaver saver(deepStore);
    ASSERT_EQ(saver.save({"Old", "L", "B", std::nullopt, {}}, {}).outcome, PresetSaver::Outcome::saved);
    const auto before = folderSnapshot(deep);

    EXPECT_EQ(saver.save({juce::String::repeatedString("n", 190), "L", "B", std::nullopt, {}}, {}).outcome,
              PresetSaver::Outcome::writeFailed);
    // The failed save changes no file, sends nothing to the trash and leaves memory holding only
    // "Old".
    EXPECT_EQ(changedPaths(before, folderSnapshot(deep)), "");
    EXPECT_FALSE(home.trashFiles().exists());
    EXPECT_EQ(presetNamesOf(deepStore, false), juce::StringArray("L|B|Old"));
}

TEST(PresetStoreChange, OneThatFailsLeavesEveryFileAsItWasAndMemoryAsOnDisk)
{
    // 500 copies of a 20-character sentence give 10,000 characters, far beyond the 4096-byte
    // file-size limit used below.
    const auto longText = juce::String::repeatedString("A long description. ", 500);
    // A plain file at the trash info path keeps the info folder from being created, so moving
    // anything to the trash fails.
    const auto blockTrash = [](const TemporaryHome& home) { writeText(home.trashInfo(), "in the way"); };
    const auto metadataOf = [](PresetStore& store, const char* name)
    { return PresetTarget::locate(store, {"User", "Pads", name})->find(store)->metadata; };
    using Outcome = PresetTarget::Outcome;
    struct Case
    {
        const char* name;
        std::function<void(const TemporaryHome&)> block;
        size_t fileSizeLimit; // none when 0
        std::function<bool(PresetStore&)> change; // true when it reports a failed write
    };
    const Case cases[] = {
        {"a rename whose old file cannot go to the trash", blockTrash, 0,
         [&](PresetStore& store)
         {
             auto metadata = metadataOf(store, "Warm");
             metadata.name = "New Name";
             return PresetTarget::locate(store, {"User", "Pads", "Warm"})->replaceMetadata(store, metadata).outcome ==
                    Outcome::writeFailed;
         }},
        {"a delete whose file cannot go to the trash", blockTrash, 0,
         [](PresetStore& store)
         {
             return PresetTarget::locate(store, {"User", "Pads", "Warm"})->remove(store).outcome ==
                    Outcome::writeFailed;
         }},
        {"an edit that does not fit", nullptr, 4096,
         [&](PresetStore& store)
         {
             auto metadata = metadataOf(store, "Cold");
             metadata.description = longText;
             return PresetTarget::locate(store, {"User", "Pads", "Cold"})->replaceMetadata(store, metadata).outcome ==
                    Outcome::writeFailed;
         }},
        {"a new bank whose preset does not fit", nullptr, 4096,
         [&](PresetStore& store)
         {
             PresetMetadata metadata;
             metadata.description = longText;
             return PresetSaver(store).save({"New", "User", "Added", metadata, {}}, {}).outcome ==
                    PresetSaver::Outcome::writeFailed;
         }},
        {"a new library that cannot be recorded", nullptr, 16,
         [](PresetStore& store)
         { return PresetSaver(store).createLibrary("Strings").outcome == PresetSaver::Outcome::writeFailed; }},
        {"a new bank that cannot be recorded", nullptr, 16,
         [](PresetStore& store)
         { return PresetSaver(store).createBank("User", "Bank L0").outcome == PresetSaver::Outcome::writeFailed; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        const auto factory = home.presets().getChildFile("Factory");
        const auto user = home.presets().getChildFile("User");
        PresetStore store;
        store.initialise(factory, user);
        PresetLibrary library;
        library.name = "User";
        library.banks.add(makeBank("Pads", {"Warm", "Cold"}));
        library.banks.add(makeBank("Other", {"Keep"}));
        store.libraries.add(library);
        ASSERT_TRUE(storebuilder::writeUserLibraries(store));
        if (c.block)
            c.block(home);
        const auto before = folderSnapshot(home.presets());
        const auto listedBefore = userPresetTexts(store);

        {
            // The limit applies only inside this block; RLIM_INFINITY means no limit. At 16 bytes,
            // no manifest can be written.
            ScopedFileSizeLimit nearlyFull(c.fileSizeLimit > 0 ? c.fileSizeLimit : RLIM_INFINITY);
            EXPECT_TRUE(c.change(store));
        }

        // After each failure no file under presets has changed, the trash is empty, and memory
        // matches both the earlier listing and a fresh scan.
        EXPECT_EQ(changedPaths(before, folderSnapshot(home.presets())), "");
        EXPECT_EQ(numberOfFilesBelow(home.trashFiles()), 0);
        EXPECT_EQ(userPresetTexts(store), listedBefore);
        EXPECT_EQ(userPresetTexts(store), userPresetTexts(storeOnDisk(factory, user)));
        EXPECT_EQ(store.findLibrary("Strings"), nullptr);
        EXPECT_EQ(store.findUserLibrary("User")->banks.size(), 2);
    }
}

TEST_F(PresetStoreTest, FactoryLibrariesAreNeverWritten)
{
    auto old = makePreset("Old Reverb");
    old.metadata.version = "1.0.3";
    writeFactoryPreset("Factory.library/Default.bank/Old Reverb.preset", old);
    // A factory Init.preset already exists, so the built-in Init is not added and the bank holds
    // two presets.
    writeFactoryPreset("Factory.library/Default.bank/Init.preset", makePreset("Init"));
    ASSERT_TRUE(user.getChildFile("U.library/B.bank").createDirectory());
    ASSERT_TRUE(old.writeToFile(user.getChildFile("U.library/B.bank/Old Reverb.preset")));
    const auto factoryBefore = folderSnapshot(factory);
    const auto factoryText = factory.getChildFile("Factory.library/Default.bank/Old Reverb.preset").loadFileAsString();

    store.initialise(factory, user);
    EXPECT_EQ(store.findLibrary("Factory")->banks.getReference(0).presets.size(), 2); // no extra Init
    EXPECT_EQ(store.findLibrary("Factory")->banks.getReference(0).findPreset("Old Reverb")->metadata.version, "1.0.5");

    // Migrated in memory only for the factory; written back for the user.
    EXPECT_EQ(factory.getChildFile("Factory.library/Default.bank/Old Reverb.preset").loadFileAsString(), factoryText);
    EXPECT_EQ(Preset::readFromFile(user.getChildFile("U.library/B.bank/Old Reverb.preset")).metadata.version,
              "1.0.5");
    const auto xml = juce::parseXML(user.getChildFile("U.library/B.bank/Old Reverb.preset"));
    EXPECT_EQ(xml->getChildByName("METADATA")->getStringAttribute("version"), "1.0.5");

    // Factory presets take no save, edit or delete.
    const auto init = PresetTarget::locate(store, {"Factory", "Default", "Old Reverb"});
    // Factory presets refuse remove and replaceMetadata. A save aimed at the Factory library
    // writes under the user folder instead.
    EXPECT_EQ(init->remove(store).outcome, PresetTarget::Outcome::factoryPreset);
    EXPECT_EQ(init->replaceMetadata(store, PresetMetadata()).outcome, PresetTarget::Outcome::factoryPreset);
    EXPECT_EQ(PresetSaver(store).save({"Old Reverb", "Factory", "Default", std::nullopt, {}}, {}).location.file
                  .isAChildOf(user),
              true);
    store.refresh();
    EXPECT_EQ(changedPaths(factoryBefore, folderSnapshot(factory)), "");
}

TEST_F(PresetStoreTest, ReadingAndRefreshingWriteNothing)
{
    store.initialise(factory, user);
    store.refresh();
    store.reload();
    // initialise, refresh and reload create only the User folder and write no file.
    EXPECT_TRUE(filesBelow(home.presets()) == juce::StringArray("User"));
}

TEST_F(PresetStoreTest, AUserLibraryNamedFactoryGetsTheDefaultsWhichASaveOverInitWrites)
{
    // A user library named Factory takes the built-in defaults in memory. It is not a factory
    // library, and its Init keeps the same uuid across refreshes. No Default.bank folder exists
    // until a save over Init writes one, and after that save there is still one bank holding one
    // preset.
    ASSERT_TRUE(user.getChildFile("Factory.library").createDirectory());
    store.initialise(factory, user);
    ASSERT_EQ(store.libraries.size(), 1);
    EXPECT_FALSE(store.libraries[0].isFactory);
    const auto initId = store.findLibrary("Factory")->findBank("Default")->findPreset("Init")->uuid;
    store.refresh();
    EXPECT_EQ(store.findLibrary("Factory")->findBank("Default")->findPreset("Init")->uuid, initId);
    EXPECT_FALSE(user.getChildFile("Factory.library/Default.bank").exists());

    PresetSaver saver(store);
    ASSERT_EQ(saver.save({"Init", "Factory", "Default", std::nullopt, saver.presetOverwrittenBy("Factory", "Default", "Init")}, {})
                  .outcome,
              PresetSaver::Outcome::saved);
    EXPECT_TRUE(user.getChildFile("Factory.library/Default.bank/Init.preset").existsAsFile());
    EXPECT_EQ(store.findLibrary("Factory")->findBank("Default")->presets.size(), 1);
    EXPECT_EQ(store.findLibrary("Factory")->banks.size(), 1);
}

TEST_F(PresetStoreTest, RescanReadsTheFoldersUnderTheApplicationDataFolder)
{
    writeText(user.getChildFile("Found.library/manifest.xml"), "<LIBRARY_MANIFEST name=\"Found\"/>");
    store.initialise(home.folder().getChildFile("elsewhere/F"), home.folder().getChildFile("elsewhere/U"));
    EXPECT_EQ(store.findLibrary("Found"), nullptr);

    // rescan ignores the folders given to initialise and scans Factory and User under the home's
    // presets folder instead.
    store.rescan();
    EXPECT_EQ(store.userDir, user);
    EXPECT_EQ(store.factoryDir, factory);
    EXPECT_NE(store.findLibrary("Found"), nullptr);
    EXPECT_NE(store.findLibrary("Factory"), nullptr);
}

TEST_F(PresetStoreTest, BanksAreFoundAndAddedByExactName)
{
    PresetLibrary library;
    // A bank may hold two presets with the same name, and findPreset returns the first. addBank
    // returns the bank just added, and names are compared exactly, so "pads" is a separate bank.
    library.addBank(makeBank("Pads", {"Warm", "Warm"}));
    auto* added = library.addBank(makeBank("pads", {}));
    EXPECT_EQ(added, &library.banks.getReference(1));
    EXPECT_EQ(library.getBankNames(), juce::StringArray({"Pads", "pads"}));
    auto& pads = library.banks.getReference(0);
    EXPECT_EQ(pads.findPreset("Warm"), &pads.presets.getReference(0));
    EXPECT_EQ(pads.findPreset("warm"), nullptr);
}
