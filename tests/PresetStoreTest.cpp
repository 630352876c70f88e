#include <gtest/gtest.h>

#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "presets/PresetStore.h"
#include "support/FolderSnapshot.h"
#include "support/ScopedFileSizeLimit.h"

#include <functional>

namespace
{
Preset makePreset(const juce::String& name)
{
    Preset p;
    p.metadata.name = name;
    return p;
}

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
    for (const auto& f : root.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
        paths.add(f.getRelativePathFrom(root));
    paths.sort(false);
    return paths;
}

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

int numberOfFilesBelow(const juce::File& folder)
{
    return folder.findChildFiles(juce::File::findFiles, true, "*").size();
}

void writeText(const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText(text));
}

class PresetStoreTest : public ::testing::Test
{
  protected:
    TemporaryHome home;
    juce::File factory = home.presets().getChildFile("Factory");
    juce::File user = home.presets().getChildFile("User");
    PresetStore store;

    PresetLibrary& addUserLibrary(const juce::String& name)
    {
        PresetLibrary library;
        library.name = name;
        store.libraries.add(library);
        return store.libraries.getReference(store.libraries.size() - 1);
    }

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
    writeFactoryPreset("Factory.library/Default.bank/Long Flute.preset", makePreset("Long Flute"));
    writeFactoryPreset("Factory.library/Default.bank/Other name.preset", makePreset("Named Inside"));
    writeText(factory.getChildFile("Factory.library/Default.bank/no-uuid.preset"),
              "<PRESET><METADATA name=\"Lost\" version=\"1.0.5\"/></PRESET>");
    writeText(factory.getChildFile("Factory.library/Default.bank/broken.preset"), "<PRESET uuid=");
    writeText(factory.getChildFile("Factory.library/Default.bank/no-metadata.preset"),
              "<PRESET uuid=\"0123456789abcdef0123456789abcdef\"/>");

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
    EXPECT_EQ(store.libraries.size(), 4);
    EXPECT_EQ(store.findLibrary("factory"), nullptr);
    EXPECT_EQ(store.findLibrary("Keys"), nullptr);
}

TEST_F(PresetStoreTest, SavedLibrariesComeBackFromDiskInTheirFileFormat)
{
    store.initialise(factory, user);
    auto& library = addUserLibrary("User");
    library.description = "Mine";
    auto bank = makeBank("Default", {"Bass", "Lead"});
    bank.description = "First";
    bank.presets.getReference(0).data.globalSettings.setProperty("bpm", 100.0, nullptr);
    library.addBank(bank);
    library.addBank(makeBank("Empty", {}));

    ASSERT_TRUE(store.saveUserLibraries());

    EXPECT_EQ(filesBelow(user),
              juce::StringArray({"User.library", "User.library/Default.bank", "User.library/Default.bank/Bass.preset",
                                 "User.library/Default.bank/Lead.preset", "User.library/Default.bank/manifest.xml",
                                 "User.library/Empty.bank", "User.library/Empty.bank/manifest.xml",
                                 "User.library/manifest.xml"}));

    const auto libraryManifest = juce::parseXML(user.getChildFile("User.library/manifest.xml"));
    ASSERT_NE(libraryManifest, nullptr);
    EXPECT_EQ(libraryManifest->getTagName(), "LIBRARY_MANIFEST");
    ASSERT_EQ(libraryManifest->getNumAttributes(), 3);
    EXPECT_EQ(libraryManifest->getAttributeName(0), "name");
    EXPECT_EQ(libraryManifest->getAttributeName(1), "description");
    EXPECT_EQ(libraryManifest->getAttributeName(2), "isFactory");
    EXPECT_EQ(libraryManifest->getStringAttribute("isFactory"), "0");
    const auto bankManifest = juce::parseXML(user.getChildFile("User.library/Default.bank/manifest.xml"));
    ASSERT_NE(bankManifest, nullptr);
    EXPECT_EQ(bankManifest->getTagName(), "BANK_MANIFEST");
    EXPECT_EQ(bankManifest->getStringAttribute("description"), "First");
    EXPECT_TRUE(user.getChildFile("User.library/manifest.xml").loadFileAsString().contains("\r\n"));

    auto back = reread();
    EXPECT_EQ(presetNamesOf(back, false), presetNamesOf(store, false));
    EXPECT_EQ(uuidsOf(back), uuidsOf(store));
    auto* readLibrary = back.findLibrary("User");
    ASSERT_NE(readLibrary, nullptr);
    EXPECT_EQ(readLibrary->description, "Mine");
    Preset* bass = nullptr;
    for (auto& b : readLibrary->banks)
        if (b.name == "Default")
        {
            EXPECT_EQ(b.description, "First");
            bass = b.findPreset("Bass");
        }
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->data.getBpm(), 100.0);
}

TEST_F(PresetStoreTest, RemovedPresetsGoToTheTrashAndRenamedBanksKeepTheirOldFolder)
{
    store.initialise(factory, user);
    auto& library = addUserLibrary("User");
    library.addBank(makeBank("Pads", {"Warm", "Cold"}));
    ASSERT_TRUE(store.saveUserLibraries());

    auto& bank = store.findLibrary("User")->banks.getReference(0);
    bank.presets.remove(1);
    bank.name = "Soft Pads";
    ASSERT_TRUE(store.saveUserLibraries());

    // The old folder stays as it was; the renamed bank has only what it holds now.
    EXPECT_TRUE(user.getChildFile("User.library/Pads.bank/Cold.preset").existsAsFile());
    EXPECT_TRUE(user.getChildFile("User.library/Soft Pads.bank/Warm.preset").existsAsFile());
    EXPECT_FALSE(user.getChildFile("User.library/Soft Pads.bank/Cold.preset").exists());
    auto rescanned = reread();
    EXPECT_EQ(rescanned.findLibrary("User")->getBankNames().size(), 2);

    // Removing a preset from the bank moves its file to the trash, with a restorable record.
    store.findLibrary("User")->banks.getReference(0).presets.clear();
    store.findLibrary("User")->banks.getReference(0).presets.add(makePreset("Other"));
    ASSERT_TRUE(store.saveUserLibraries());
    const auto warm = user.getChildFile("User.library/Soft Pads.bank/Warm.preset");
    EXPECT_FALSE(warm.exists());
    EXPECT_TRUE(home.trashFiles().getChildFile("Warm.preset").existsAsFile());
    const auto info = home.trashInfo().getChildFile("Warm.preset.trashinfo").loadFileAsString();
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath="));
    EXPECT_TRUE(info.contains("Path=" + warm.getFullPathName().replace(" ", "%20") + "\n"));
    EXPECT_TRUE(info.contains("\nDeletionDate=20"));
    EXPECT_TRUE(user.getChildFile("User.library/Soft Pads.bank/Other.preset").existsAsFile());
}

TEST_F(PresetStoreTest, FilesABankCouldNotLoadGoWholeToTheTrashAtTheNextSave)
{
    store.initialise(factory, user);
    addUserLibrary("User").addBank(makeBank("Pads", {"Warm"}));
    ASSERT_TRUE(store.saveUserLibraries());
    const auto bank = user.getChildFile("User.library/Pads.bank");
    const juce::String cut = "<PRESET uuid=\"0123456789abcdef0123456789abcdef\"><METADATA name=\"Cut\"";
    const juce::String withoutId = "<PRESET><METADATA name=\"No Id\" version=\"1.0.5\"/></PRESET>";
    writeText(bank.getChildFile("Cut.preset"), cut);
    writeText(bank.getChildFile("No Id.preset"), withoutId);
    store.initialise(factory, user);
    EXPECT_EQ(presetNamesOf(store, false), juce::StringArray("User|Pads|Warm"));

    ASSERT_TRUE(store.saveUserLibraries());
    EXPECT_EQ(home.trashFiles().getChildFile("Cut.preset").loadFileAsString(), cut);
    EXPECT_EQ(home.trashFiles().getChildFile("No Id.preset").loadFileAsString(), withoutId);
    EXPECT_EQ(filesBelow(bank), juce::StringArray("Warm.preset", "manifest.xml"));
}

TEST_F(PresetStoreTest, HostileNamesStayInsideTheUserFolderAndComeBackUnchanged)
{
    const juce::String longName = juce::String::repeatedString(juce::CharPointer_UTF8("\xc3\xa9"), 200);
    const juce::StringArray names{"../x",     "/tmp/x",    "~x",  "..",  ".",   "  ",    "a\nb",
                                  "C:\\evil", "x/../../y", "A/B", "A_B", "A:B", longName};
    const auto outside = home.folder().getChildFile("x");

    // Each name as a library, as a bank and as a preset.
    store.initialise(factory, user);
    for (const auto& name : names)
        addUserLibrary(name).addBank(makeBank("B", {"P"}));
    auto& mixed = addUserLibrary("Mixed");
    for (const auto& name : names)
    {
        PresetBank bank;
        bank.name = name;
        for (const auto& presetName : names)
            bank.presets.add(makePreset(presetName));
        mixed.addBank(bank);
    }

    ASSERT_TRUE(store.saveUserLibraries());

    // Nothing beside the user folder (the factory folder was never made) and no file for a name
    // that reaches out.
    for (const auto& f : home.presets().findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        EXPECT_EQ(f, user);
    EXPECT_FALSE(outside.exists());
    EXPECT_FALSE(juce::File("/tmp/x.library").exists());
    for (const auto& f : user.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
    {
        EXPECT_TRUE(f.isAChildOf(user));
        EXPECT_LE(f.getFileName().getNumBytesAsUTF8(), 255u);
        EXPECT_FALSE(f.getFileName().startsWithChar('.'));
        EXPECT_FALSE(f.getFileName().startsWithChar('~'));
    }

    // Every library, bank and preset is back after a rescan; a second save changes no file.
    const auto before = filesBelow(user);
    auto back = reread();
    EXPECT_EQ(presetNamesOf(back, false), presetNamesOf(store, false));
    EXPECT_EQ(uuidsOf(back), uuidsOf(store));
    ASSERT_TRUE(back.saveUserLibraries());
    EXPECT_EQ(filesBelow(user), before);
    EXPECT_FALSE(home.trashFiles().exists());
}

TEST_F(PresetStoreTest, NamesSharingAFileNameGetDistinctFilesThatStayPut)
{
    store.initialise(factory, user);
    auto& first = addUserLibrary("A/B");
    first.addBank(makeBank("Pads", {"A/B", "A_B", "Lead", "Lead"}));
    first.addBank(makeBank("Pads", {"Other"}));
    addUserLibrary("A_B").addBank(makeBank("Pads", {"Third"}));
    ASSERT_TRUE(store.saveUserLibraries());

    EXPECT_TRUE(user.getChildFile("A_B.library/Pads.bank/A_B.preset").existsAsFile());
    EXPECT_TRUE(user.getChildFile("A_B.library/Pads.bank/A_B (2).preset").existsAsFile());
    EXPECT_TRUE(user.getChildFile("A_B.library/Pads.bank/Lead (2).preset").existsAsFile());
    EXPECT_TRUE(user.getChildFile("A_B.library/Pads (2).bank/Other.preset").existsAsFile());
    EXPECT_TRUE(user.getChildFile("A_B (2).library/Pads.bank/Third.preset").existsAsFile());

    // Read back in whatever order the file system lists them, saved again: no file moves.
    const auto before = filesBelow(user);
    auto back = reread();
    EXPECT_EQ(presetNamesOf(back, false), presetNamesOf(store, false));
    EXPECT_EQ(uuidsOf(back), uuidsOf(store));
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(back.saveUserLibraries());
        back = reread();
    }
    EXPECT_EQ(filesBelow(user), before);
    EXPECT_FALSE(home.trashFiles().exists());

    // A new preset named like a removed one never takes over the removed one's file unseen: the
    // old file goes to the trash, the new one gets its own.
    auto& bank = back.findLibrary("A_B")->banks.getReference(0);
    bank.presets.clear();
    bank.presets.add(makePreset("Third"));
    ASSERT_TRUE(back.saveUserLibraries());
    EXPECT_EQ(home.trashFiles().findChildFiles(juce::File::findFiles, false, "*").size(), 1);
    EXPECT_EQ(Preset::readFromFile(user.getChildFile("A_B (2).library/Pads.bank/Third (2).preset"), false).uuid,
              bank.presets[0].uuid);
}

TEST_F(PresetStoreTest, AFailedWriteChangesNoFile)
{
    store.initialise(factory, user);
    auto& library = addUserLibrary("User");
    library.addBank(makeBank("Blocked", {"Keep"}));
    library.addBank(makeBank("Open", {"Fine"}));
    ASSERT_TRUE(store.saveUserLibraries());

    // The bank's manifest cannot be written: its stale file stays, and the other bank's new
    // preset is taken back too.
    const auto blocked = user.getChildFile("User.library/Blocked.bank");
    ASSERT_TRUE(blocked.getChildFile("manifest.xml").deleteFile());
    writeText(blocked.getChildFile("manifest.xml/in the way"), "x");
    const auto before = folderSnapshot(user);
    auto& banks = store.findLibrary("User")->banks;
    banks.getReference(0).presets.clear();
    banks.getReference(1).presets.add(makePreset("Added"));
    EXPECT_FALSE(store.saveUserLibraries());
    EXPECT_EQ(changedPaths(before, folderSnapshot(user)), "");
    EXPECT_FALSE(home.trashFiles().exists());

    // A user folder that is a file: nothing is written and the file stays.
    PresetStore elsewhere;
    const auto plainFile = home.folder().getChildFile("plain");
    writeText(plainFile, "keep me");
    elsewhere.initialise(factory, plainFile);
    PresetLibrary lib;
    lib.name = "X";
    lib.banks.add(makeBank("B", {"P"}));
    elsewhere.libraries.add(lib);
    EXPECT_FALSE(elsewhere.saveUserLibraries());
    EXPECT_EQ(plainFile.loadFileAsString(), "keep me");
}

TEST_F(PresetStoreTest, APresetThatCannotBeWrittenLeavesTheBankAsItWas)
{
    // A user folder so deep that a long preset file name exceeds the system's path limit.
    auto deep = home.folder();
    while (deep.getFullPathName().length() < 3900)
        deep = deep.getChildFile(juce::String::repeatedString("d", 180));
    ASSERT_TRUE(deep.createDirectory());

    PresetStore deepStore;
    deepStore.initialise(factory, deep);
    PresetLibrary library;
    library.name = "L";
    library.banks.add(makeBank("B", {"Old"}));
    deepStore.libraries.add(library);
    ASSERT_TRUE(deepStore.saveUserLibraries());
    const auto bankFolder = deep.getChildFile("L.library/B.bank");
    ASSERT_TRUE(bankFolder.getChildFile("Old.preset").existsAsFile());
    const auto before = folderSnapshot(deep);

    auto& bank = deepStore.findLibrary("L")->banks.getReference(0);
    bank.presets.clear();
    bank.presets.add(makePreset("New"));
    bank.presets.add(makePreset(juce::String::repeatedString("n", 190)));
    EXPECT_FALSE(deepStore.saveUserLibraries());

    EXPECT_EQ(changedPaths(before, folderSnapshot(deep)), "");
    EXPECT_FALSE(home.trashFiles().exists());
}

TEST(PresetStoreChange, OneThatFailsLeavesEveryFileAsItWasAndMemoryAsOnDisk)
{
    const auto longText = juce::String::repeatedString("A long description. ", 500);
    const auto blockTrash = [](const TemporaryHome& home) { writeText(home.trashInfo(), "in the way"); };
    struct Case
    {
        const char* name;
        std::function<void(const TemporaryHome&)> block;
        size_t fileSizeLimit; // none when 0
        std::function<void(PresetLibrary&)> change;
    };
    const Case cases[] = {
        {"a rename whose old file cannot go to the trash", blockTrash, 0,
         [](PresetLibrary& user) { user.findBank("Pads")->findPreset("Warm")->metadata.name = "New Name"; }},
        {"a delete whose file cannot go to the trash", blockTrash, 0,
         [](PresetLibrary& user) { user.findBank("Pads")->presets.remove(0); }},
        {"a bank whose second preset does not fit", nullptr, 4096,
         [&longText](PresetLibrary& user)
         {
             auto& presets = user.findBank("Pads")->presets;
             presets.getReference(0).metadata.author = "Ann";
             presets.getReference(1).metadata.description = longText;
         }},
        {"a new bank whose preset does not fit", nullptr, 4096,
         [&longText](PresetLibrary& user)
         {
             auto* added = user.addBank(makeBank("Added", {"New"}));
             added->presets.getReference(0).metadata.description = longText;
         }},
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
        ASSERT_TRUE(store.saveUserLibraries());
        store.initialise(factory, user);
        if (c.block)
            c.block(home);
        const auto before = folderSnapshot(home.presets());

        const auto libraries = store.libraries;
        c.change(*store.findUserLibrary("User"));
        {
            ScopedFileSizeLimit nearlyFull(c.fileSizeLimit > 0 ? c.fileSizeLimit : RLIM_INFINITY);
            EXPECT_FALSE(store.saveChange(libraries));
        }

        EXPECT_EQ(changedPaths(before, folderSnapshot(home.presets())), "");
        EXPECT_EQ(numberOfFilesBelow(home.trashFiles()), 0);
        PresetStore onDisk;
        onDisk.initialise(factory, user);
        EXPECT_EQ(userPresetTexts(store), userPresetTexts(onDisk));
    }
}

TEST_F(PresetStoreTest, TwoStoresOverOneFolderKeepEachOthersPresets)
{
    store.initialise(factory, user);
    addUserLibrary("User").addBank(makeBank("Custom", {"Shared"}));
    ASSERT_TRUE(store.saveUserLibraries());
    auto first = reread();
    auto second = reread();
    const auto change = [](PresetStore& s, const std::function<void(PresetBank&)>& edit)
    {
        const auto before = s.libraries;
        edit(*s.findUserLibrary("User")->findBank("Custom"));
        return s.saveChange(before);
    };
    const auto add = [](const char* name) { return [name](PresetBank& bank) { bank.presets.add(makePreset(name)); }; };

    // Each saves in turn a preset the other has never read.
    ASSERT_TRUE(change(first, add("Made In First")));
    ASSERT_TRUE(change(second, add("Made In Second")));
    ASSERT_TRUE(change(first, add("First Again")));
    EXPECT_EQ(presetNamesOf(reread(), false), juce::StringArray({"User|Custom|First Again", "User|Custom|Made In First",
                                                                 "User|Custom|Made In Second", "User|Custom|Shared"}));
    EXPECT_EQ(numberOfFilesBelow(home.trashFiles()), 0);

    // What a store removes itself goes to the trash; a file another one has since put in the
    // place of one it read is left alone.
    ASSERT_TRUE(change(second, [](PresetBank& bank)
                       { bank.presets.removeIf([](const Preset& p) { return p.metadata.name == "Shared"; }); }));
    EXPECT_EQ(numberOfFilesBelow(home.trashFiles()), 1);
    ASSERT_TRUE(change(second, add("Shared")));
    const auto secondShared = Preset::readUuidFromFile(user.getChildFile("User.library/Custom.bank/Shared.preset"));
    ASSERT_TRUE(change(first, add("Last")));
    EXPECT_EQ(Preset::readUuidFromFile(user.getChildFile("User.library/Custom.bank/Shared.preset")), secondShared);
    EXPECT_EQ(reread().findUserLibrary("User")->findBank("Custom")->presets.size(), 6);
    EXPECT_EQ(numberOfFilesBelow(home.trashFiles()), 1);
}

TEST_F(PresetStoreTest, FactoryLibrariesAreNeverWritten)
{
    auto old = makePreset("Old Reverb");
    old.metadata.version = "1.0.3";
    writeFactoryPreset("Factory.library/Default.bank/Old Reverb.preset", old);
    writeFactoryPreset("Factory.library/Default.bank/Init.preset", makePreset("Init"));
    ASSERT_TRUE(user.getChildFile("U.library/B.bank").createDirectory());
    ASSERT_TRUE(old.writeToFile(user.getChildFile("U.library/B.bank/Old Reverb.preset")));
    const auto factoryBefore = filesBelow(factory);
    const auto factoryText = factory.getChildFile("Factory.library/Default.bank/Old Reverb.preset").loadFileAsString();

    store.initialise(factory, user);
    EXPECT_EQ(store.findLibrary("Factory")->banks.getReference(0).presets.size(), 2); // no extra Init
    EXPECT_EQ(store.findLibrary("Factory")->banks.getReference(0).findPreset("Old Reverb")->metadata.version, "1.0.5");

    // Migrated in memory only for the factory; written back for the user.
    EXPECT_EQ(factory.getChildFile("Factory.library/Default.bank/Old Reverb.preset").loadFileAsString(), factoryText);
    EXPECT_EQ(Preset::readFromFile(user.getChildFile("U.library/B.bank/Old Reverb.preset"), false).metadata.version,
              "1.0.5");
    const auto xml = juce::parseXML(user.getChildFile("U.library/B.bank/Old Reverb.preset"));
    EXPECT_EQ(xml->getChildByName("METADATA")->getStringAttribute("version"), "1.0.5");

    store.findLibrary("Factory")->banks.getReference(0).presets.clear();
    ASSERT_TRUE(store.saveUserLibraries());
    EXPECT_EQ(filesBelow(factory), factoryBefore);
    EXPECT_FALSE(user.getChildFile("Factory.library").exists());
}

TEST_F(PresetStoreTest, SavingWithoutUserLibrariesWritesNothing)
{
    EXPECT_TRUE(store.saveUserLibraries());
    store.initialise(factory, user);
    EXPECT_TRUE(store.saveUserLibraries());
    EXPECT_TRUE(filesBelow(user).isEmpty());
}

TEST_F(PresetStoreTest, AUserLibraryNamedFactoryGetsTheDefaultsAndSavesThem)
{
    ASSERT_TRUE(user.getChildFile("Factory.library").createDirectory());
    store.initialise(factory, user);
    ASSERT_EQ(store.libraries.size(), 1);
    EXPECT_FALSE(store.libraries[0].isFactory);
    ASSERT_TRUE(store.saveUserLibraries());
    EXPECT_TRUE(user.getChildFile("Factory.library/Default.bank/Init.preset").existsAsFile());
}

TEST_F(PresetStoreTest, RescanReadsTheFoldersUnderTheApplicationDataFolder)
{
    store.browseList.add(PresetLocation("User", "Default", "Init"));
    writeText(user.getChildFile("Found.library/manifest.xml"), "<LIBRARY_MANIFEST name=\"Found\"/>");
    store.initialise(home.folder().getChildFile("elsewhere/F"), home.folder().getChildFile("elsewhere/U"));
    EXPECT_EQ(store.findLibrary("Found"), nullptr);

    store.rescan();
    EXPECT_EQ(store.userDir, user);
    EXPECT_EQ(store.factoryDir, factory);
    EXPECT_NE(store.findLibrary("Found"), nullptr);
    EXPECT_NE(store.findLibrary("Factory"), nullptr);
    EXPECT_EQ(store.browseList.size(), 1);
}

TEST_F(PresetStoreTest, BanksAreFoundAndAddedByExactName)
{
    PresetLibrary library;
    library.addBank(makeBank("Pads", {"Warm", "Warm"}));
    auto* added = library.addBank(makeBank("pads", {}));
    EXPECT_EQ(added, &library.banks.getReference(1));
    EXPECT_EQ(library.getBankNames(), juce::StringArray({"Pads", "pads"}));
    auto& pads = library.banks.getReference(0);
    EXPECT_EQ(pads.findPreset("Warm"), &pads.presets.getReference(0));
    EXPECT_EQ(pads.findPreset("warm"), nullptr);
}
