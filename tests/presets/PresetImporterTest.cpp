/*
 * Tests PresetImporter in a throwaway home folder. Each test builds the items a user would choose
 * under Downloads (library and bank folders with manifests, presets, module presets), calls one
 * import method, then reads the user folder back into the store and compares the listed user
 * presets, file contents and the trash. The fixture's SetUp makes Downloads and initialises the
 * store first, so the store never starts empty of its folders. Folder snapshots taken before an
 * import show that the chosen files, and everything outside the user folder, are left as they
 * were.
 */
#include "presets/PresetImporter.h"
#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "presets/ModulePreset.h"
#include "presets/PresetManifest.h"
#include "presets/PresetSaver.h"
#include "support/FolderSnapshot.h"
#include "support/PresetStoreBuilder.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

using namespace storebuilder;

namespace
{
using Kind = PresetImporter::Kind;

// A child by its literal name: getChildFile reads a leading "~" as a home folder.
juce::File literalChild(const juce::File& folder, const juce::String& name)
{
    // Plain concatenation puts the name directly under the folder, so items named "..bank" or
    // "~.bank" are made where the test expects them.
    return juce::File(folder.getFullPathName() + "/" + name);
}

class PresetImporterTest : public ::testing::Test
{
  protected:
    // Members are initialised in declaration order, and the three folders below are built from
    // this home, so it has to stay first.
    TemporaryHome home;
    juce::File factory = home.presets().getChildFile("Factory");
    juce::File user = home.presets().getChildFile("User");
    juce::File downloads = home.folder().getChildFile("Downloads");
    // Left uninitialised here; SetUp points it at the factory and user folders once Downloads
    // exists.
    PresetStore store;

    void SetUp() override
    {
        // A fatal failure in SetUp stops the test before any import runs against a missing
        // Downloads folder.
        ASSERT_TRUE(downloads.createDirectory());
        store.initialise(factory, user);
    }

    // Imports write to disk, so tests call this to see what a fresh read of the factory and user
    // folders finds rather than the store's earlier contents.
    void reload() { store.initialise(factory, user); }

    // Uses EXPECT because gtest's ASSERT only works in functions returning void. A default
    // juce::Uuid is a new random one, so presets written without an id get distinct ids.
    static Preset writePreset(const juce::File& file, const juce::String& name, juce::Uuid id = {})
    {
        Preset p;
        p.metadata.name = name;
        p.uuid = id;
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(p.writeToFile(file));
        // Returned so a caller can change it and write it again over the same file.
        return p;
    }

    // ASSERT inside this helper ends only the helper, not the calling test.
    static void writeManifest(const juce::File& folder, const juce::ValueTree& manifest)
    {
        ASSERT_TRUE(folder.createDirectory());
        ASSERT_TRUE(presetmanifest::writeManifest(folder, manifest));
    }

    // Lists user presets as "library|bank|preset", skipping factory libraries, sorted
    // case-sensitively; for example "Factory|Default|Init" comes before "Factory|Leads|Saw"
    // because 'D' sorts before 'L'.
    juce::StringArray userPresets()
    {
        reload();
        juce::StringArray names;
        for (const auto& library : store.libraries)
            if (!library.isFactory)
                for (const auto& bank : library.banks)
                    for (const auto& p : bank.presets)
                        names.add(library.name + "|" + bank.name + "|" + p.metadata.name);
        names.sort(false);
        return names;
    }

    // Unsorted and with duplicates kept, so a caller can count distinct ids itself.
    juce::Array<juce::Uuid> userIds()
    {
        reload();
        juce::Array<juce::Uuid> ids;
        for (const auto& library : store.libraries)
            if (!library.isFactory)
                for (const auto& bank : library.banks)
                    for (const auto& p : bank.presets)
                        ids.add(p.uuid);
        return ids;
    }

    // Everything in the home folder outside the user preset folder and the chosen files.
    std::map<juce::String, juce::String> outsideUserFolder()
    {
        // Paths from folderSnapshot are relative to the home folder, which is why a prefix test
        // against the user folder's relative path is enough to drop it.
        auto all = folderSnapshot(home.folder());
        std::map<juce::String, juce::String> outside;
        for (const auto& [path, content] : all)
            if (!path.startsWith(".config/Morvane/Presets/User"))
                outside[path] = content;
        return outside;
    }
};
} // namespace

TEST_F(PresetImporterTest, KindsComeFromTheExtension)
{
    // Only ".mpreset" matches in any case; ".library", ".bank" and ".preset" must be lower case,
    // and a name with no extension is none.
    const std::pair<const char*, Kind> cases[] = {
        {"Pads.library", Kind::library},     {"Warm.bank", Kind::bank},           {"Lead.preset", Kind::preset},
        {"Saw.mpreset", Kind::modulePreset}, {"Saw.MPreset", Kind::modulePreset}, {"Pads.Library", Kind::none},
        {"Lead.PRESET", Kind::none},         {"notes.txt", Kind::none},           {"library", Kind::none}};
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(PresetImporter::kindOf(downloads.getChildFile(name)), kind) << name;
}

TEST_F(PresetImporterTest, ALibraryIsCopiedAndTheChosenFilesStayAsTheyWere)
{
    const auto source = downloads.getChildFile("Pads.library");
    writeManifest(source, presetmanifest::forLibrary("Pads", "Soft things"));
    writeManifest(source.getChildFile("Warm.bank"), presetmanifest::forBank("Warm", ""));
    writePreset(source.getChildFile("Warm.bank/Glow.preset"), "Glow");
    writePreset(source.getChildFile("Warm.bank/Haze.preset"), "Haze");
    ASSERT_TRUE(source.getChildFile("Warm.bank/readme.txt").replaceWithText("not a preset"));
    // Taken before the import so that afterwards any write into the chosen folder shows up as a
    // difference.
    const auto before = folderSnapshot(downloads);

    EXPECT_TRUE(PresetImporter(store).importLibrary(source));

    EXPECT_EQ(folderSnapshot(downloads), before);
    EXPECT_EQ(userPresets(), juce::StringArray("Pads|Warm|Glow", "Pads|Warm|Haze"));
    // Only presets are copied, not other files lying in a bank folder.
    EXPECT_FALSE(user.getChildFile("Pads.library/Warm.bank/readme.txt").exists());

    // A file named like a library is no library.
    const auto file = downloads.getChildFile("Fake.library");
    // A plain file with a library's extension is refused because a library is a folder.
    ASSERT_TRUE(file.replaceWithText("x"));
    EXPECT_FALSE(PresetImporter(store).importLibrary(file));
}

TEST_F(PresetImporterTest, AReimportReplacesTheSameNamedPresetWhoseFileGoesToTheTrash)
{
    auto& bank = addBank(addLibrary(store, "Pads"), "Warm", {"Soft", "Calm"});
    // The "old" author tells the stored "Soft" apart from the imported update, which has "new".
    bank.presets.getReference(0).metadata.author = "old";
    ASSERT_TRUE(storebuilder::writeUserLibraries(store));
    reload();
    const auto softId = store.findUserLibrary("Pads")->findBank("Warm")->findPreset("Soft")->uuid;
    const auto calmId = store.findUserLibrary("Pads")->findBank("Warm")->findPreset("Calm")->uuid;
    const auto bankFolder = user.getChildFile("Pads.library/Warm.bank");
    const auto oldSoftText = bankFolder.getChildFile("Soft.preset").loadFileAsString();
    const auto calmText = bankFolder.getChildFile("Calm.preset").loadFileAsString();

    // An update of "Soft" (its own id), a new preset whose id another preset of the bank has,
    // and one without an id.
    const auto source = downloads.getChildFile("Pads.library");
    writeManifest(source.getChildFile("Warm.bank"), presetmanifest::forBank("Warm", ""));
    // Written with Soft's own id, then rewritten with author "new", so the import sees an update
    // of the existing preset.
    auto update = writePreset(source.getChildFile("Warm.bank/Soft.preset"), "Soft", softId);
    update.metadata.author = "new";
    ASSERT_TRUE(update.writeToFile(source.getChildFile("Warm.bank/Soft.preset")));
    // Twin takes Calm's id; the distinct-id count below shows it must be given another one instead
    // of clashing.
    writePreset(source.getChildFile("Warm.bank/Twin.preset"), "Twin", calmId);
    // Raw text with no id; it lists under its metadata name "Bare", not its file name "NoId".
    ASSERT_TRUE(source.getChildFile("Warm.bank/NoId.preset")
                    .replaceWithText("<PRESET><METADATA name=\"Bare\" version=\"1.0.5\"/></PRESET>"));

    ASSERT_TRUE(PresetImporter(store).importLibrary(source));

    // Four names, not five: the updated Soft replaces the stored one instead of being added beside
    // it.
    const auto expected = juce::StringArray("Pads|Warm|Bare", "Pads|Warm|Calm", "Pads|Warm|Soft", "Pads|Warm|Twin");
    EXPECT_EQ(userPresets(), expected);
    auto* soft = store.findUserLibrary("Pads")->findBank("Warm")->findPreset("Soft");
    EXPECT_EQ(soft->metadata.author, "new");
    EXPECT_EQ(soft->uuid, softId);
    // The update took the replaced preset's file; the replaced one is in the trash.
    EXPECT_EQ(Preset::readFromFile(bankFolder.getChildFile("Soft.preset")).metadata.author, "new");
    EXPECT_EQ(home.trashFiles().getChildFile("Soft.preset").loadFileAsString(), oldSoftText);
    EXPECT_EQ(bankFolder.getChildFile("Calm.preset").loadFileAsString(), calmText);
    juce::Array<juce::Uuid> ids;
    // Four distinct ids for four presets: Twin's clash with Calm and Bare's missing id were both
    // replaced by fresh, non-null ids.
    for (const auto& id : userIds())
        ids.addIfNotAlreadyThere(id);
    EXPECT_EQ(ids.size(), 4);
    EXPECT_FALSE(ids.contains(juce::Uuid::null()));

    // A bank or a single preset imported again replaces it too, each time keeping the one before.
    ASSERT_TRUE(PresetImporter(store).importBank(source.getChildFile("Warm.bank"), "Pads"));
    ASSERT_TRUE(PresetImporter(store).importPreset(source.getChildFile("Warm.bank/Soft.preset"), "Pads", "Warm"));
    EXPECT_EQ(userPresets(), expected);
    // One trashed "Soft" for each import that replaced it (the library, then the bank, then the
    // single preset), so the trash keeps three under differing names.
    EXPECT_EQ(home.trashFiles().getNumberOfChildFiles(juce::File::findFiles, "Soft*.preset"), 3);

    // A preset chosen from the bank itself is already in place.
    const auto trashed = home.trashFiles().getNumberOfChildFiles(juce::File::findFiles);
    ASSERT_TRUE(PresetImporter(store).importPreset(bankFolder.getChildFile("Calm.preset"), "Pads", "Warm"));
    EXPECT_EQ(userPresets(), expected);
    EXPECT_EQ(bankFolder.getChildFile("Calm.preset").loadFileAsString(), calmText);
    EXPECT_EQ(home.trashFiles().getNumberOfChildFiles(juce::File::findFiles), trashed);

    // A save into the bank afterwards keeps every one of them.
    ASSERT_EQ(PresetSaver(store).save({"Later", "Pads", "Warm", std::nullopt, {}}, {}).outcome,
              PresetSaver::Outcome::saved);
    auto withLater = expected;
    withLater.add("Pads|Warm|Later");
    withLater.sort(false);
    EXPECT_EQ(userPresets(), withLater);
}

TEST_F(PresetImporterTest, CreatedLibrariesAndBanksKeepTheImportedDescriptions)
{
    // An existing bank "Old" with its own description, so the bank import into "Pads" below has
    // something to keep.
    addBank(addLibrary(store, "Pads"), "Old", {"Soft"}).description = "Mine";
    ASSERT_TRUE(storebuilder::writeUserLibraries(store));
    reload();

    const auto source = downloads.getChildFile("Keys.library");
    writeManifest(source, presetmanifest::forLibrary("Keys", "Keyboard sounds"));
    writeManifest(source.getChildFile("Soft.bank"), presetmanifest::forBank("Soft", "Felt and wood"));
    writePreset(source.getChildFile("Soft.bank/Felt.preset"), "Felt");
    writeManifest(source.getChildFile("Old.bank"), presetmanifest::forBank("Old", "Theirs"));
    writePreset(source.getChildFile("Old.bank/Felt.preset"), "Felt");

    // One importer serves all three imports against the same store.
    PresetImporter importer(store);
    ASSERT_TRUE(importer.importLibrary(source));
    // "Strings" does not exist yet, so this import makes the library as well as the bank.
    ASSERT_TRUE(importer.importBank(source.getChildFile("Soft.bank"), "Strings"));
    ASSERT_TRUE(importer.importBank(source.getChildFile("Old.bank"), "Pads"));
    reload();

    EXPECT_EQ(store.findUserLibrary("Keys")->description, "Keyboard sounds");
    EXPECT_EQ(store.findUserLibrary("Keys")->findBank("Soft")->description, "Felt and wood");
    // Inside a newly created library, "Old" takes the description from the chosen bank's manifest.
    EXPECT_EQ(store.findUserLibrary("Keys")->findBank("Old")->description, "Theirs");
    // A library made for a bank has no manifest of its own to copy; an existing bank keeps its own.
    EXPECT_EQ(store.findUserLibrary("Strings")->description, "");
    EXPECT_EQ(store.findUserLibrary("Strings")->findBank("Soft")->description, "Felt and wood");
    EXPECT_EQ(store.findUserLibrary("Pads")->findBank("Old")->description, "Mine");
}

TEST_F(PresetImporterTest, BanksGoToTheTargetUserLibraryMadeWhenMissing)
{
    const auto bank = downloads.getChildFile("Leads.bank");
    // No manifest: the bank's name "Leads" is taken from the folder name.
    writePreset(bank.getChildFile("Saw.preset"), "Saw");

    PresetImporter importer(store);
    EXPECT_TRUE(importer.importBank(bank, "User"));
    // A factory library's name gives a user library of that name.
    EXPECT_TRUE(importer.importBank(bank, "Factory"));
    // (A user library named "Factory" also takes the built-in Init preset.)
    EXPECT_EQ(userPresets(), juce::StringArray("Factory|Default|Init", "Factory|Leads|Saw", "User|Leads|Saw"));
    // The new library "User" is stored in a folder named "User.library".
    EXPECT_TRUE(user.getChildFile("User.library/Leads.bank/Saw.preset").existsAsFile());

    const auto file = downloads.getChildFile("Flat.bank");
    // A plain file with a bank's extension is refused because a bank is a folder.
    ASSERT_TRUE(file.replaceWithText("x"));
    EXPECT_FALSE(importer.importBank(file, "User"));
}

TEST_F(PresetImporterTest, BanksMergeIntoTheFolderTheStoreAlreadyUses)
{
    // A library saved under another folder name than its display name.
    addBank(addLibrary(store, "My/Lib"), "Keys", {"Piano"});
    ASSERT_TRUE(storebuilder::writeUserLibraries(store));
    reload();
    // Taken from the store because the display name contains a slash and its folder name differs
    // from it.
    const auto libraryFolder = store.findUserLibrary("My/Lib")->folder;

    const auto bank = downloads.getChildFile("Keys.bank");
    writePreset(bank.getChildFile("Organ.preset"), "Organ");
    ASSERT_TRUE(PresetImporter(store).importBank(bank, "My/Lib"));

    EXPECT_EQ(userPresets(), juce::StringArray("My/Lib|Keys|Organ", "My/Lib|Keys|Piano"));
    // The preset joins the existing folder instead of a new one derived from the display name.
    EXPECT_TRUE(libraryFolder.getChildFile("Keys.bank/Organ.preset").existsAsFile());
}

TEST_F(PresetImporterTest, PresetsGoToTheChosenBankAndInvalidFilesFail)
{
    addBank(addLibrary(store, "User"), "Custom", {"Old"});
    ASSERT_TRUE(storebuilder::writeUserLibraries(store));
    reload();

    const auto file = downloads.getChildFile("Bell.preset");
    writePreset(file, "Bell");
    PresetImporter importer(store);
    // An existing library offers its own banks; an unknown one offers only "Default".
    EXPECT_EQ(importer.bankChoices("User"), juce::StringArray("Custom"));
    EXPECT_EQ(importer.bankChoices("Nowhere"), juce::StringArray("Default"));

    EXPECT_TRUE(importer.importPreset(file, "User", "Custom"));
    // An empty bank name into a missing library lands in a new "Default" bank.
    EXPECT_TRUE(importer.importPreset(file, "Nowhere", ""));
    EXPECT_EQ(userPresets(), juce::StringArray("Nowhere|Default|Bell", "User|Custom|Bell", "User|Custom|Old"));

    const auto junk = downloads.getChildFile("Junk.preset");
    // A module preset's root element in a ".preset" file is not accepted as a preset.
    ASSERT_TRUE(junk.replaceWithText("<MODULE_PRESET name=\"x\"/>"));
    EXPECT_FALSE(importer.importPreset(junk, "User", "Custom"));
    EXPECT_FALSE(importer.importPreset(downloads.getChildFile("Gone.preset"), "User", "Custom"));
    // Still three: neither failed import added anything.
    EXPECT_EQ(userPresets().size(), 3);
}

TEST_F(PresetImporterTest, HostileNamesStayInsideTheUserFolder)
{
    const auto outsideBefore = outsideUserFolder();

    // Display names from manifests and target libraries, and file names of the chosen items.
    const char* hostile[] = {"..", "../../Escape", "/etc/cron.d", "~", "~/x", "a\\b", "ctl\x01\x1f", ".hidden"};
    for (const auto* name : hostile)
    {
        // Slashes are swapped only in the chosen files' names so they stay directly in Downloads;
        // the display names keep them.
        const auto folderName = juce::String(name).replaceCharacters("/", "_");
        const auto library = downloads.getChildFile("lib" + folderName + ".library");
        writeManifest(library, presetmanifest::forLibrary(name, ""));
        writeManifest(library.getChildFile("b.bank"), presetmanifest::forBank(name, ""));
        writePreset(library.getChildFile("b.bank/" + folderName + ".preset"), name);
        // Each import is followed by a reload so the next one sees what this one wrote, including
        // presets it must replace.
        EXPECT_TRUE(PresetImporter(store).importLibrary(library)) << name;
        reload();
        EXPECT_TRUE(PresetImporter(store).importBank(library.getChildFile("b.bank"), name)) << name;
        reload();
        EXPECT_TRUE(
            PresetImporter(store).importPreset(library.getChildFile("b.bank/" + folderName + ".preset"), name, name))
            << name;
        reload();
    }
    // Items whose own names are hostile.
    for (const auto* itemName : {"..bank", "~.bank", "\x02.bank", ".bank"})
    {
        // literalChild keeps these names literal, so the bank really sits in Downloads under its
        // odd name.
        const auto bank = literalChild(downloads, itemName);
        writePreset(literalChild(bank, "..preset"), "dots");
        writePreset(literalChild(bank, "~.preset"), "tilde");
        EXPECT_TRUE(PresetImporter(store).importBank(bank, "User")) << itemName;
        reload();
    }

    // Everything written lies in the user folder; nothing else in the home changed but the
    // chosen files, which are unchanged too, and the trash, which holds the presets the repeated
    // imports replaced.
    const auto trash = home.trashFiles().getParentDirectory();
    auto outsideAfter = outsideUserFolder();
    for (const auto& [path, content] : outsideAfter)
    {
        const bool unchanged = outsideBefore.count(path) == 1 && outsideBefore.at(path) == content;
        const auto file = home.folder().getChildFile(path);
        // Also accepts folders that contain the trash, which appear new in the snapshot if the
        // trash was first made during the imports.
        const bool trashed = file == trash || file.isAChildOf(trash) || trash.isAChildOf(file);
        // Downloads is exempt because the test itself wrote the chosen items there.
        EXPECT_TRUE(unchanged || trashed || path.startsWith("Downloads")) << path;
    }
    // No entry anywhere in the user folder may be hidden, start with a tilde or carry the control
    // characters used above.
    for (const auto& f : user.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
        EXPECT_FALSE(f.getFileName().startsWithChar('.') || f.getFileName().startsWithChar('~') ||
                     f.getFileName().containsAnyOf("\x01\x02\x1f"))
            << f.getFullPathName();

    // Display names survive as names.
    const auto names = userPresets();
    // Each hostile name was library, bank and preset name at once, so it must appear as
    // "name|name|name".
    for (const auto* name : hostile)
        EXPECT_TRUE(names.contains(juce::String(name) + "|" + name + "|" + name)) << name;
    // The item named ".bank" lists as bank ".bank", and its "..preset" file lists by its metadata
    // name "dots".
    EXPECT_TRUE(names.contains("User|.bank|dots"));
}

TEST_F(PresetImporterTest, LinksAreNotFollowedOutOfTheChosenFolder)
{
    const auto secret = home.folder().getChildFile("secret");
    writePreset(secret.getChildFile("Private.preset"), "Private");
    writePreset(secret.getChildFile("Other.bank/Hidden.preset"), "Hidden");

    const auto library = downloads.getChildFile("Links.library");
    writePreset(library.getChildFile("Real.bank/Kept.preset"), "Kept");
    ASSERT_TRUE(
        secret.getChildFile("Private.preset").createSymbolicLink(library.getChildFile("Real.bank/Out.preset"), true));
    ASSERT_TRUE(library.getChildFile("Real.bank/Kept.preset")
                    .createSymbolicLink(library.getChildFile("Real.bank/In.preset"), true));
    // A whole bank linked in from outside; neither it nor "Out" may show up in the result.
    ASSERT_TRUE(secret.getChildFile("Other.bank").createSymbolicLink(library.getChildFile("Other.bank"), true));

    ASSERT_TRUE(PresetImporter(store).importLibrary(library));

    // The link inside the folder is the same preset again, so it replaces the first copy.
    EXPECT_EQ(userPresets(), juce::StringArray("Links|Real|Kept"));
}

TEST_F(PresetImporterTest, ATargetFolderLinkedOutsideTheUserFolderIsRefused)
{
    const auto elsewhere = home.folder().getChildFile("elsewhere");
    writeManifest(elsewhere, presetmanifest::forLibrary("Pads", ""));
    // The user library folder itself is a link to a folder outside the user folder.
    ASSERT_TRUE(elsewhere.createSymbolicLink(user.getChildFile("Pads.library"), true));
    reload();
    // The store still reads the linked library, so the refusal must come from the importer.
    ASSERT_NE(store.findUserLibrary("Pads"), nullptr);

    const auto bank = downloads.getChildFile("Warm.bank");
    writePreset(bank.getChildFile("Glow.preset"), "Glow");
    EXPECT_FALSE(PresetImporter(store).importBank(bank, "Pads"));
    // Only the manifest written above is there; the import added nothing through the link.
    EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST_F(PresetImporterTest, ModulePresetsAreCopiedIntoTheFolderOfTheirType)
{
    ModulePresetList list;
    list.moduleType = "Oscillator";
    ModulePreset existing = ModulePreset::fromModuleState("Warm Saw", "Oscillator", juce::ValueTree("juce::Component"));
    ASSERT_TRUE(list.savePreset(existing));
    // Saving stores "Warm Saw" as "Warm_Saw.mpreset".
    const auto existingFile = modulePresetFolder("Oscillator").getChildFile("Warm_Saw.mpreset");
    ASSERT_TRUE(existingFile.existsAsFile());
    const auto existingText = existingFile.loadFileAsString();

    // A preset of the same file name, chosen from elsewhere.
    const auto chosen = downloads.getChildFile("Warm Saw.MPRESET");
    auto imported = ModulePreset::fromModuleState("Bright Saw", "Oscillator", juce::ValueTree("juce::Component"));
    ASSERT_TRUE(imported.saveToFile(chosen));
    const auto chosenText = chosen.loadFileAsString();

    EXPECT_TRUE(PresetImporter(store).importModulePreset(chosen));

    EXPECT_EQ(chosen.loadFileAsString(), chosenText);
    EXPECT_EQ(existingFile.loadFileAsString(), existingText);
    list.load();
    // Both names listed, and the existing file's text is unchanged.
    EXPECT_EQ(list.getPresetNames({}), juce::StringArray("Bright Saw", "Warm Saw"));

    // A hostile module type stays inside the module preset folder; junk fails.
    auto hostile = ModulePreset::fromModuleState("X", "../../Escape", juce::ValueTree("juce::Component"));
    const auto hostileFile = downloads.getChildFile("x.mpreset");
    ASSERT_TRUE(hostile.saveToFile(hostileFile));
    EXPECT_TRUE(PresetImporter(store).importModulePreset(hostileFile));
    const auto hostileFolder = modulePresetFolder("../../Escape");
    // The hostile type still gives a folder directly inside "module presets".
    EXPECT_EQ(hostileFolder.getParentDirectory(), home.presets().getChildFile("module presets"));
    EXPECT_TRUE(hostileFolder.getChildFile("x.mpreset").existsAsFile());

    const auto junk = downloads.getChildFile("junk.mpreset");
    // A song preset's root element is not a module preset.
    ASSERT_TRUE(junk.replaceWithText("<PRESET/>"));
    EXPECT_FALSE(PresetImporter(store).importModulePreset(junk));
}

TEST_F(PresetImporterTest, AReimportedModulePresetReplacesTheOneOfItsNameAndTypeWhoseFileGoesToTheTrash)
{
    // Builds the same name and type with a different level, so two versions can be told apart
    // after import.
    const auto version = [](float level)
    {
        juce::ValueTree state("juce::Component");
        state.setProperty("type", "Oscillator", nullptr);
        state.setProperty("level", level, nullptr);
        return ModulePreset::fromModuleState("Warm Saw", "Oscillator", state);
    };
    ModulePresetList list;
    list.moduleType = "Oscillator";
    // An unrelated preset of the same type that must survive both imports.
    ASSERT_TRUE(list.savePreset(ModulePreset::fromModuleState("Bright Saw", "Oscillator", {})));

    const auto chosen = downloads.getChildFile("Warm Saw.mpreset");
    ASSERT_TRUE(version(0.3f).saveToFile(chosen));
    ASSERT_TRUE(PresetImporter(store).importModulePreset(chosen));
    // Kept so the trashed file can be compared with the first version.
    const auto first = chosen.loadFileAsString();
    ASSERT_TRUE(version(0.7f).saveToFile(chosen));
    ASSERT_TRUE(PresetImporter(store).importModulePreset(chosen));

    list.load();
    EXPECT_EQ(list.getPresetNames({}), juce::StringArray("Bright Saw", "Warm Saw"));
    // The second import, at level 0.7, is the one kept in place.
    EXPECT_FLOAT_EQ(static_cast<float>(list.findPreset("Warm Saw")->data.state["level"]), 0.7f);
    EXPECT_EQ(home.trashFiles().getChildFile("Warm_Saw.mpreset").loadFileAsString(), first);

    // A file chosen from the folder itself is already there.
    const auto before = folderSnapshot(home.folder());
    ASSERT_TRUE(PresetImporter(store).importModulePreset(list.findPreset("Warm Saw")->file));
    // Importing a file from the module preset folder itself writes nothing, not even to the trash.
    EXPECT_EQ(changedPaths(before, folderSnapshot(home.folder())), "");
}

TEST_F(PresetImporterTest, AnImportThatFailsLeavesEveryFileAsItWas)
{
    // In place: a bank holding "Soft" and a module preset "Warm Saw"; chosen: newer versions of
    // both, and a new library whose second preset does not fit on the disk.
    addBank(addLibrary(store, "Pads"), "Warm", {"Soft"});
    ASSERT_TRUE(storebuilder::writeUserLibraries(store));
    reload();
    juce::ValueTree state("juce::Component");
    state.setProperty("type", "Oscillator", nullptr);
    ModulePresetList list;
    ASSERT_TRUE(list.savePreset(ModulePreset::fromModuleState("Warm Saw", "Oscillator", state)));
    const auto bankSource = downloads.getChildFile("Warm.bank");
    writeManifest(bankSource, presetmanifest::forBank("Warm", ""));
    writePreset(bankSource.getChildFile("Soft.preset"), "Soft");
    // The level makes the chosen module preset differ from the stored one, so importing it would
    // replace it.
    state.setProperty("level", 0.7f, nullptr);
    const auto moduleSource = downloads.getChildFile("Warm Saw.mpreset");
    ASSERT_TRUE(ModulePreset::fromModuleState("Warm Saw", "Oscillator", state).saveToFile(moduleSource));
    const auto librarySource = downloads.getChildFile("Fresh.library");
    writeManifest(librarySource, presetmanifest::forLibrary("Fresh", ""));
    writeManifest(librarySource.getChildFile("New.bank"), presetmanifest::forBank("New", ""));
    writePreset(librarySource.getChildFile("New.bank/A Small.preset"), "A Small");
    auto large = writePreset(librarySource.getChildFile("New.bank/B Large.preset"), "B Large");
    // 500 copies of a 20-character sentence give about 10000 characters, well past the 4096-byte
    // limit below, while "A Small" fits.
    large.metadata.description = juce::String::repeatedString("A long description. ", 500);
    ASSERT_TRUE(large.writeToFile(librarySource.getChildFile("New.bank/B Large.preset")));

    // A replaced file cannot go to the trash.
    ASSERT_TRUE(home.trashInfo().getParentDirectory().createDirectory());
    ASSERT_TRUE(home.trashInfo().replaceWithText("in the way"));
    const auto before = folderSnapshot(home.presets());
    EXPECT_FALSE(PresetImporter(store).importPreset(bankSource.getChildFile("Soft.preset"), "Pads", "Warm"));
    EXPECT_FALSE(PresetImporter(store).importBank(bankSource, "Pads"));
    EXPECT_FALSE(PresetImporter(store).importModulePreset(moduleSource));
    EXPECT_EQ(changedPaths(before, folderSnapshot(home.presets())), "");

    {
        // Limits file size only inside this scope; it ends before the snapshot so the check reads
        // files normally.
        ScopedFileSizeLimit nearlyFull(4096);
        ASSERT_TRUE(nearlyFull.isActive());
        EXPECT_FALSE(PresetImporter(store).importLibrary(librarySource));
    }
    // The library's first preset fitted, yet nothing of "Fresh" is left behind.
    EXPECT_EQ(changedPaths(before, folderSnapshot(home.presets())), "");
}
